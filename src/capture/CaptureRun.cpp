#include "capture/CaptureRun.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "analysis/SpectrumGain.h"
#include "app/QuotedName.h"
#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "capture/MusicDecoder.h"
#include "capture/OutputTarget.h"
#include "capture/StreamedMusic.h"
#include "capture/TemporaryOutput.h"
#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {

namespace {

/// Sound handed to the writer at a time (128 KiB), so that a frame lasting an hour
/// needs no more memory than one lasting a sixtieth of a second.
constexpr std::int64_t kSoundPieceFrames = 1 << 14;

/// The buffers the effect points at, with the analysis that fills the spectrum.
struct ShowState {
  SpectrumBuffer spectrum{};
  PictureBuffer picture{};
  std::array<float, 2 * kFftSize> stereoWindow{};
  FrequencyAnalyzer analyzer;
  SpectrumGain gain;
  NoiseEffect effect;  //!< a fresh one: its generator starts from the show's seed
};

void refuseToOverwriteMusic(const CaptureOptions& options) {
  std::error_code unknown;
  if (std::filesystem::equivalent(options.musicPath, options.outputPath, unknown)) {
    throw CaptureError("cannot write " + quotedName(options.outputPath) + ": it is the music file");
  }
}

/// Runs `step`, turning a file system error into the user's message about the output.
template <typename Step>
void onTheOutput(const CaptureOptions& options, Step&& step) {
  try {
    step();
  } catch (const std::filesystem::filesystem_error& error) {
    throw CaptureError("cannot write " + quotedName(options.outputPath) + ": " + outputFaultReason(options.outputPath, error));
  }
}

}  // namespace

CaptureResult runCapture(const CaptureOptions& options, std::span<const std::uint8_t> pictureFile,
                         const FrameProgress& progress) {
  const FrameRate rate = options.frameRate;
  // With the whole track, this is found out as the music is decoded.
  const std::int64_t frames = options.wholeTrack ? 0 : frameCountFor(options.seconds, rate);
  refuseToOverwriteMusic(options);

  // Everything that can be known about the output is found out before the work.
  const OutputTarget target = findOutputTarget(options.outputPath);
  std::optional<TemporaryOutput> file;
  if (!target.intoDevice) onTheOutput(options, [&] { file.emplace(target.path); });

  MusicFile musicFile(options.musicPath);
  StreamedMusic music(musicFile, options.wholeTrack ? AfterTheTrack::Silence : AfterTheTrack::Loop);
  // The whole track's frame count is known only once its end is decoded; until then the
  // progress counts on what the file announces.
  const std::int64_t announcedFrames =
      options.wholeTrack ? std::max<std::int64_t>(1, frameCountFor(musicFile.announcedSeconds(), rate)) : frames;
  // A frame carries the track when the sound heard with it starts inside the track.
  const auto carriesMusic = [&](std::int64_t frame) {
    const std::int64_t heard = frameStartSample(frame, rate);
    return music.musicEndAtOrBefore(heard + 1) > heard;
  };
  const auto isCaptured = [&](std::int64_t frame) { return options.wholeTrack ? carriesMusic(frame) : frame < frames; };

  auto show = std::make_unique<ShowState>();
  show->gain = SpectrumGain(options.gain);
  if (options.painMode) {
    if (!loadPicture(pictureFile, show->picture)) {
      throw CaptureError("this morvek-capture carries no picture for --pain");
    }
  }
  show->effect.init(kShowFrameSize.width, kShowFrameSize.height, options.painMode, show->spectrum.data(),
                    show->picture.data());

  CaptureWriter writer(file ? file->writablePath() : target.path.string(), options.outputPath,
                       VideoFormat{options.size.width, options.size.height, rate, options.lossless, options.crf,
                                   target.intoDevice});
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kShowFrameSize.width) * kShowFrameSize.height);
  std::vector<float> sound;
  std::int64_t soundWritten = 0;

  const double secondsPerFrame = static_cast<double>(rate.denominator) / static_cast<double>(rate.numerator);
  std::int64_t frame = 0;
  for (; isCaptured(frame); ++frame) {
    music.copyWindow(frameWindowStart(frame, rate), show->stereoWindow);
    show->analyzer.analyzeStereo(show->stereoWindow, show->spectrum);
    // Frames are a fixed step apart in the capture's own time, whatever the machine does.
    show->gain.apply(show->spectrum, frame == 0 ? 0.0 : secondsPerFrame);
    show->effect.render(pixels.data());
    writer.writeFrame(pixels);

    // The sound that plays while this frame is on screen; the track heard once ends with itself.
    const std::int64_t nextWindow = frameWindowStart(frame + 1, rate);
    const std::int64_t soundEnd = music.musicEndAtOrBefore(frameStartSample(frame + 1, rate));
    while (soundWritten < soundEnd) {
      const std::int64_t piece = std::min(soundEnd - soundWritten, kSoundPieceFrames);
      sound.resize(static_cast<std::size_t>(piece) * 2);
      music.copyFrames(soundWritten, sound);
      writer.writeSound(sound);
      soundWritten += piece;
      music.forgetBefore(std::min(soundWritten, nextWindow));
    }
    music.forgetBefore(nextWindow);
    const std::int64_t total = options.wholeTrack ? (isCaptured(frame + 1) ? std::max(announcedFrames, frame + 2)
                                                                           : frame + 1)
                                                  : frames;
    progress(frame + 1, total);
  }

  writer.finish();
  if (file) onTheOutput(options, [&] { file->commit(); });
  return CaptureResult{frame, static_cast<double>(frame) * static_cast<double>(rate.denominator) /
                                  static_cast<double>(rate.numerator)};
}

}  // namespace morvek
