#include "capture/CaptureRun.h"

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "capture/CaptureWriter.h"
#include "capture/CaptureError.h"
#include "capture/LoopedMusic.h"
#include "capture/MusicDecoder.h"
#include "capture/TemporaryOutput.h"
#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {

namespace {

/// The frame size the show draws at.
constexpr int kCaptureWidth = kPictureWidth;
constexpr int kCaptureHeight = kPictureHeight;

/// The buffers the effect points at, with the analysis that fills the spectrum.
struct ShowState {
  SpectrumBuffer spectrum{};
  PictureBuffer picture{};
  std::array<float, 2 * kFftSize> stereoWindow{};
  FrequencyAnalyzer analyzer;
  NoiseEffect effect;  //!< a fresh one: its generator starts from the show's seed
};

void refuseToOverwriteMusic(const CaptureOptions& options) {
  std::error_code unknown;
  if (std::filesystem::equivalent(options.musicPath, options.outputPath, unknown)) {
    throw CaptureError("cannot write " + options.outputPath + ": it is the music file");
  }
}

}  // namespace

CaptureResult runCapture(const CaptureOptions& options, std::span<const std::uint8_t> pictureFile,
                         const FrameProgress& progress) {
  const FrameRate rate = options.frameRate;
  const std::int64_t frames = frameCountFor(options.seconds, rate);
  refuseToOverwriteMusic(options);
  // The last frame's window reaches half a window past the end of the sound it carries.
  const LoopedMusic music(decodeMusic(options.musicPath, frameStartSample(frames, rate) + kFftSize / 2));

  auto show = std::make_unique<ShowState>();
  if (options.painMode) {
    if (!loadPicture(pictureFile, show->picture)) {
      throw CaptureError("this morvek-capture carries no picture for --pain");
    }
  }
  show->effect.init(kCaptureWidth, kCaptureHeight, options.painMode, show->spectrum.data(), show->picture.data());

  TemporaryOutput file(options.outputPath);
  CaptureWriter writer(file.temporaryPath().string(), options.outputPath,
                       VideoFormat{kCaptureWidth, kCaptureHeight, rate, options.lossless});
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kCaptureWidth) * kCaptureHeight);
  std::vector<float> sound;
  std::int64_t soundWritten = 0;

  for (std::int64_t frame = 0; frame < frames; ++frame) {
    music.copyWindow(frameWindowStart(frame, rate), show->stereoWindow);
    show->analyzer.analyzeStereo(show->stereoWindow, show->spectrum);
    show->effect.render(pixels.data());
    writer.writeFrame(pixels);

    // The sound that plays while this frame is on screen.
    const std::int64_t soundEnd = frameStartSample(frame + 1, rate);
    sound.resize(static_cast<std::size_t>(soundEnd - soundWritten) * 2);
    music.copyFrames(soundWritten, sound);
    writer.writeSound(sound);
    soundWritten = soundEnd;
    progress(frame + 1, frames);
  }

  writer.finish();
  try {
    file.commit();
  } catch (const std::filesystem::filesystem_error& error) {
    throw CaptureError("cannot write " + options.outputPath + ": " + error.code().message());
  }
  return CaptureResult{frames, static_cast<double>(frames) * static_cast<double>(rate.denominator) /
                                   static_cast<double>(rate.numerator)};
}

}  // namespace morvek
