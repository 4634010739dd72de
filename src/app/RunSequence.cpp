#include "app/RunSequence.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/QuotedName.h"
#include "app/RunSettings.h"
#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {

namespace {

/// The buffers that live for the whole run; the effect only points at them.
struct ShowBuffers {
  SpectrumBuffer spectrum{};  //!< refilled every frame, all zero until the first capture
  PictureBuffer picture{};    //!< filled once at start
};

void endShow(DisplayConsole& console, AudioPlayer& audio) {
  console.close();
  audio.stop();
  audio.free();
}

/// Frames until Escape, the end of a cycle without loop, or a key that arrives
/// after the drain (which ends without closing anything here).
void runFrames(ShowPlatform& platform, const RunSettings& settings, const ShowRequest& request,
               DisplayConsole& console, PixelSurface& surface, ShowBuffers& buffers) {
  AudioPlayer& audio = platform.audio;
  Clock& clock = platform.clock;

  std::uint32_t cycleStart = clock.milliseconds();
  NoiseEffect effect;
  effect.init(kShowWidth, kShowHeight, settings.painMode, buffers.spectrum.data(), buffers.picture.data());
  SpectrumGain gain(request.gain);
  std::optional<std::uint32_t> lastCapture;  //!< when the last fresh capture was taken

  while (!console.key()) {
    // Unsigned difference read as signed, so the clock's wrap-around is harmless.
    const std::uint32_t now = clock.milliseconds();
    const auto elapsed = static_cast<std::int32_t>(now - cycleStart);

    if (audio.captureSpectrum(buffers.spectrum)) {
      // A failed capture leaves the buffer as it was, already scaled: only fresh ones are.
      const auto sinceLast = lastCapture ? static_cast<std::int32_t>(now - *lastCapture) : 0;
      gain.apply(buffers.spectrum, std::max(sinceLast, 0) / 1000.0);
      lastCapture = now;
    }
    effect.render(surface.lock());
    surface.unlock();
    surface.copyTo(console);
    console.update();
    audio.frameShown();

    while (console.key()) {
      if (console.read().code == kEscapeKey) {
        endShow(console, audio);
        return;
      }
    }

    if (const std::optional<std::string> dropped = console.droppedFile()) {
      const MusicStatus status = audio.replaceMusic(*dropped);
      if (status.playable) {
        cycleStart = clock.milliseconds();  // the new music starts a new cycle
        continue;
      }
      platform.messageBox.note(cannotPlay(*dropped, status));
    }

    if (elapsed > static_cast<std::int32_t>(kCycleMs)) {
      if (!settings.loop) {
        endShow(console, audio);
        return;
      }
      cycleStart = clock.milliseconds();  // the music keeps playing and repeating by itself
    }
  }
}

}  // namespace

std::string cannotPlay(const std::string& file, const MusicStatus& status) {
  return "cannot play " + quotedName(file) + ": " + status.reason;
}

int runShow(ShowPlatform& platform, std::span<const std::uint8_t> pictureFile, const ShowRequest& request) {
  RunSettings settings;
  auto buffers = std::make_unique<ShowBuffers>();

  // The picture comes first, before any audio or display work.
  loadPicture(pictureFile, buffers->picture);

  AudioPlayer& audio = platform.audio;
  if (!audio.isExpectedEngine()) {
    platform.messageBox.show(kEngineMessage, kEngineCaption);
    return kExitFailed;
  }
  audio.initialise();
  if (const MusicStatus music = audio.openStream(request.musicFile); !music.playable) {
    // A file the user named is what they came for; silence would look like a broken show.
    if (request.musicNamed) {
      platform.messageBox.show(cannotPlay(request.musicFile, music), kErrorCaption);
      return kExitFailed;
    }
    platform.messageBox.note("no music: " + music.reason);
  }

  try {
    if (platform.settingsDialog.run(settings) == 0) return kExitCancelled;
    if (!settings.sound) audio.mute();

    // Created in this order and released in reverse as the scope ends, on every path.
    std::unique_ptr<DisplayConsole> console = platform.display.createConsole();
    const PixelFormat format;
    console->option(settings.fullscreen ? "fullscreen output" : "windowed output");
    console->option("hide cursor");
    console->open(kWindowTitle, kShowWidth, kShowHeight, format);
    std::unique_ptr<PixelSurface> surface = platform.display.createSurface(console->width(), console->height(), format);

    audio.startOutput();
    audio.playLooped();
    runFrames(platform, settings, request, *console, *surface, *buffers);
  } catch (const DynamicError& error) {
    // The audio engine is left as it is on this path; its owner releases it.
    platform.messageBox.show(error.what(), kErrorCaption);
    return kExitFailed;
  }
  return kExitShowEnded;
}

}  // namespace morvek
