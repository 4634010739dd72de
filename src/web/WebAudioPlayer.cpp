#include "web/WebAudioPlayer.h"

#include <emscripten.h>

#include <cmath>

namespace morvek {

namespace {

/// Frames in one block the tap posts; the worklet is told to gather this many before posting.
constexpr std::size_t kTapBlockFrames = 512;

// The page's side lives in page/morvek-page.js (morvekAudio); these only pass values across.
EM_JS(int, webAudioSupported, (), { return morvekAudio.supported() ? 1 : 0; });
EM_ASYNC_JS(int, webAudioInitialise, (int sampleRate, int blockFrames), {
  return (await morvekAudio.initialise(sampleRate, blockFrames)) ? 1 : 0;
});
EM_ASYNC_JS(int, webAudioOpen, (const char* fileName), {
  return (await morvekAudio.open(UTF8ToString(fileName))) ? 1 : 0;
});
EM_JS(void, webAudioMute, (), { morvekAudio.mute(); });
EM_JS(void, webAudioStart, (), { morvekAudio.start(); });
EM_JS(void, webAudioPlayLooped, (), { morvekAudio.playLooped(); });
/// Copies the oldest waiting block into `samples` (`frames` stereo frames) and returns
/// its first frame on the context's clock, or -1 when none is waiting.
EM_JS(double, webAudioTakeBlock, (float* samples, int frames), {
  return morvekAudio.takeBlock(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames));
});
/// The context's clock in seconds at the sample that is leaving the speaker now.
EM_JS(double, webAudioAudibleSeconds, (), { return morvekAudio.audibleSeconds(); });
EM_JS(void, webAudioStop, (), { morvekAudio.stop(); });
EM_JS(void, webAudioClose, (), { morvekAudio.close(); });

std::uint64_t framesToMicros(double frames) {
  return frames <= 0.0 ? 0u : static_cast<std::uint64_t>(std::llround(frames * 1e6 / WebAudioPlayer::kSampleRate));
}

}  // namespace

// The history's clock is the audio context's, in microseconds: a block is stamped with
// the context time of its first frame, and what is heard when comes from the browser's
// own output timestamp. So the device allowance is already in the stamps: zero here.
WebAudioPlayer::WebAudioPlayer() : history_(kSampleRate, 0), block_(2 * kTapBlockFrames) {}

WebAudioPlayer::~WebAudioPlayer() { free(); }

bool WebAudioPlayer::isExpectedEngine() { return webAudioSupported() != 0; }

void WebAudioPlayer::initialise() {
  if (!contextOpen_) contextOpen_ = webAudioInitialise(kSampleRate, static_cast<int>(kTapBlockFrames)) != 0;
}

MusicStatus WebAudioPlayer::openStream(const std::string& fileName) {
  if (contextOpen_ && !streamOpen_) streamOpen_ = webAudioOpen(fileName.c_str()) != 0;
  if (!streamOpen_) return {false, "the browser could not load or decode it"};
  return {true, {}};
}

MusicStatus WebAudioPlayer::replaceMusic(const std::string&) {
  // Files reach the page only through its own controls, which hand them over by themselves.
  return {false, "the page takes a new file through its own controls"};
}

void WebAudioPlayer::mute() {
  if (contextOpen_) webAudioMute();
}

void WebAudioPlayer::startOutput() {
  if (contextOpen_) webAudioStart();
}

void WebAudioPlayer::playLooped() {
  if (streamOpen_) webAudioPlayLooped();
}

void WebAudioPlayer::takeTappedBlocks() {
  for (;;) {
    const double firstFrame = webAudioTakeBlock(block_.data(), static_cast<int>(kTapBlockFrames));
    if (firstFrame < 0.0) return;
    history_.append(block_, framesToMicros(firstFrame));
  }
}

bool WebAudioPlayer::captureSpectrum(SpectrumBuffer& spectrum) {
  if (!streamOpen_) return false;
  takeTappedBlocks();
  visibleDelay_.captured(pageMicros());
  // The delay is a length of time, the same on the page's clock and the context's.
  const std::uint64_t seen = framesToMicros(webAudioAudibleSeconds() * kSampleRate) + visibleDelay_.micros();
  history_.copyWindowSeenAt(seen, stereoWindow_);
  analyzer_.analyzeStereo(stereoWindow_, spectrum);
  return true;
}

void WebAudioPlayer::frameShown() { visibleDelay_.shown(pageMicros()); }

// The page's steady clock (performance.now), what frames are timed on.
std::uint64_t WebAudioPlayer::pageMicros() { return static_cast<std::uint64_t>(emscripten_get_now() * 1000.0); }

void WebAudioPlayer::stop() {
  if (contextOpen_) webAudioStop();
}

void WebAudioPlayer::free() {
  if (contextOpen_) webAudioClose();
  contextOpen_ = false;
  streamOpen_ = false;
}

}  // namespace morvek
