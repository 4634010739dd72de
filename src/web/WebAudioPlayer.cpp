#include "web/WebAudioPlayer.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "files/PlayableMusic.h"
#include "web/PageMusicReason.h"
#include "web/WebServices.h"

namespace morvek {

namespace {

/// Frames in one block the tap posts; the worklet is told to gather this many before posting.
constexpr std::size_t kTapBlockFrames = 512;

// The page's side lives in page/morvek-audio.js (morvekAudio); these only pass values across.
EM_JS(int, webAudioSupported, (), { return morvekAudio.supported() ? 1 : 0; });
EM_ASYNC_JS(int, webAudioInitialise, (int sampleRate, int blockFrames), {
  return (await morvekAudio.initialise(sampleRate, blockFrames)) ? 1 : 0;
});
/// Returns a MusicProblem, and leaves what the file's header says of its sound for
/// webAudioInspectedRate and webAudioInspectedChannels (0 when it cannot be told).
EM_ASYNC_JS(int, webAudioInspect, (const char* fileName), { return await morvekAudio.inspect(UTF8ToString(fileName)); });
EM_JS(double, webAudioInspectedRate, (), { return morvekAudio.inspected.sampleRate; });
EM_JS(double, webAudioInspectedChannels, (), { return morvekAudio.inspected.channels; });
/// Returns a MusicProblem.
EM_ASYNC_JS(int, webAudioOpen, (const char* fileName, int once), {
  return await morvekAudio.open(UTF8ToString(fileName), once !== 0);
});
/// Returns a MusicProblem.
EM_ASYNC_JS(int, webAudioQueue, (const char* fileName), { return await morvekAudio.queue(UTF8ToString(fileName)); });
/// Returns a TrackProgress.
EM_JS(int, webAudioTakeTrackState, (), { return morvekAudio.takeTrackState(); });
EM_JS(void, webAudioPlayOnce, (), { morvekAudio.playOnce(); });
/// Returns a MusicProblem: none, Missing for no microphone, Refused for no permission.
EM_ASYNC_JS(int, webAudioListen, (), { return await morvekAudio.listen(); });
/// Leaves the folder names are looked for in, as people read it, for takePageText().
EM_JS(void, webAudioFolder, (), { morvekPage.outgoing = morvekAudio.folder(); });
EM_JS(void, webAudioMute, (), { morvekAudio.mute(); });
EM_JS(void, webAudioPause, (), { morvekAudio.pause(); });
EM_JS(void, webAudioResume, (), { morvekAudio.resume(); });
/// Leaves tag `name` ("title", "artist" or "album") of the music playing for takePageText().
EM_JS(void, webAudioTag, (const char* name), { morvekPage.outgoing = morvekAudio.tag(UTF8ToString(name)); });
EM_JS(double, webAudioLength, (), { return morvekAudio.length(); });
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

/// Chromium's media pipeline takes no stream below 3 kHz (2999 Hz refused and 3000 Hz played,
/// in Chromium 156), though the core's rule allows down to 1 kHz: such a file gets a reason of
/// its own rather than the general one.
constexpr std::int64_t kBrowserLowestSampleRate = 3000;

std::string pageFolder() {
  webAudioFolder();
  return takePageText();
}

/// Why `fileName` cannot be played, with `subject` ("it", or the file's name) leading.
std::string musicReason(MusicProblem problem, const std::string& fileName, const std::string& subject) {
  return musicReason(problem, fileName, subject, problem == MusicProblem::Missing ? pageFolder() : std::string());
}

std::uint64_t framesToMicros(double frames) {
  return frames <= 0.0 ? 0u : static_cast<std::uint64_t>(std::llround(frames * 1e6 / kSampleRate));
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
  // The page's own music: the reason names it, since nothing else in the line will.
  return open(fileName, fileName);
}

MusicStatus WebAudioPlayer::replaceMusic(const std::string& fileName) { return open(fileName, "it"); }

MusicStatus WebAudioPlayer::playTrack(const std::string& fileName) { return open(fileName, "it", true); }

MusicStatus WebAudioPlayer::queueTrack(const std::string& fileName) {
  return load(fileName, "it", [&] { return webAudioQueue(fileName.c_str()); });
}

TrackProgress WebAudioPlayer::trackProgress() {
  if (!contextOpen_ || !inputOpen_ || listening_) return TrackProgress::Playing;
  return static_cast<TrackProgress>(webAudioTakeTrackState());
}

MusicStatus WebAudioPlayer::load(const std::string& fileName, const std::string& subject,
                                 const std::function<int()>& loadElement) {
  if (!contextOpen_) return {false, "this browser gives the page no sound"};
  auto problem = static_cast<MusicProblem>(webAudioInspect(fileName.c_str()));
  if (problem != MusicProblem::None) return {false, musicReason(problem, fileName, subject)};
  // The core's rule, as the desktop and the capture apply it: a header the browser might still
  // play (ten channels) or only refuse in general words (1 Hz) gets the same answer everywhere.
  const auto rate = static_cast<std::int64_t>(webAudioInspectedRate());
  const auto channels = static_cast<std::int64_t>(webAudioInspectedChannels());
  const bool told = rate > 0 && channels > 0;
  if (told) {
    if (MusicStatus shape = judgeStreamShape(rate, channels); !shape.playable) return shape;
  }
  problem = static_cast<MusicProblem>(loadElement());
  if (problem == MusicProblem::NotSound && told && rate < kBrowserLowestSampleRate) {
    return {false, "its sample rate, " + sampleRateText(rate) + ", is below the " +
                       sampleRateText(kBrowserLowestSampleRate) + " this browser plays"};
  }
  if (problem != MusicProblem::None) return {false, musicReason(problem, fileName, subject)};
  return {true, {}};
}

MusicStatus WebAudioPlayer::open(const std::string& fileName, const std::string& subject, bool once) {
  MusicStatus loaded = load(fileName, subject, [&] { return webAudioOpen(fileName.c_str(), once ? 1 : 0); });
  if (!loaded.playable) return loaded;
  inputOpen_ = true;
  listening_ = false;
  return {true, {}};
}

MusicStatus WebAudioPlayer::listenToMicrophone() {
  if (!contextOpen_) return {false, "this browser gives the page no sound"};
  switch (static_cast<MusicProblem>(webAudioListen())) {
    case MusicProblem::None:
      inputOpen_ = true;
      listening_ = true;
      return {true, {}};
    case MusicProblem::Missing:
      return {false, "no microphone was found"};
    default:
      return {false, "the browser was not allowed to use a microphone"};
  }
}

void WebAudioPlayer::pause() {
  if (contextOpen_) webAudioPause();
}

void WebAudioPlayer::resume() {
  if (contextOpen_) webAudioResume();
}

TrackTags WebAudioPlayer::trackTags() {
  if (!inputOpen_ || listening_) return {};
  TrackTags tags;
  webAudioTag("title");
  tags.title = takePageText();
  webAudioTag("artist");
  tags.artist = takePageText();
  webAudioTag("album");
  tags.album = takePageText();
  if (const double seconds = webAudioLength(); seconds > 0.0) tags.lengthMicros = std::llround(seconds * 1e6);
  return tags;
}

void WebAudioPlayer::mute() {
  if (contextOpen_) webAudioMute();
}

void WebAudioPlayer::startOutput() {
  if (contextOpen_) webAudioStart();
}

void WebAudioPlayer::playLooped() {
  if (inputOpen_) webAudioPlayLooped();
}

void WebAudioPlayer::playOnce() {
  if (inputOpen_) webAudioPlayOnce();
}

void WebAudioPlayer::takeTappedBlocks() {
  for (;;) {
    const double firstFrame = webAudioTakeBlock(block_.data(), static_cast<int>(kTapBlockFrames));
    if (firstFrame < 0.0) return;
    history_.append(block_, framesToMicros(firstFrame));
  }
}

bool WebAudioPlayer::captureSpectrum(SpectrumBuffer& spectrum) {
  if (!inputOpen_) return false;
  takeTappedBlocks();
  visibleDelay_.captured(pageMicros());
  if (listening_) {
    // A microphone's sound was heard before it reached the page: the newest is what is in the room now.
    history_.copyNewestWindow(stereoWindow_);
  } else {
    // The delay is a length of time, the same on the page's clock and the context's.
    const std::uint64_t seen = framesToMicros(webAudioAudibleSeconds() * kSampleRate) + visibleDelay_.micros();
    history_.copyWindowSeenAt(seen, stereoWindow_);
  }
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
  inputOpen_ = false;
  listening_ = false;
}

}  // namespace morvek
