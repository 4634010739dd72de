#include "capture/CaptureRun.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/QuotedName.h"
#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "capture/MusicDecoder.h"
#include "capture/OutputTarget.h"
#include "capture/TemporaryOutput.h"
#include "frames/FrameMaker.h"
#include "frames/StreamedMusic.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {

namespace {

/// Sound handed to the writer at a time (128 KiB), so that a frame lasting an hour
/// needs no more memory than one lasting a sixtieth of a second.
constexpr std::int64_t kSoundPieceFrames = 1 << 14;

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
  // progress counts on the decoder's best guess, which it corrects as it goes.
  const auto expectedFrames = [&] { return std::max<std::int64_t>(1, frameCountFor(musicFile.expectedSeconds(), rate)); };

  auto picture = std::make_unique<PictureBuffer>();
  if (options.painMode) {
    if (!loadPicture(pictureFile, *picture)) {
      throw CaptureError("this morvek-capture carries no picture for --pain");
    }
  }
  FrameMaker maker(music, FrameSettings{rate, options.painMode, options.gain}, *picture);
  const auto isCaptured = [&](std::int64_t frame) {
    return options.wholeTrack ? maker.carriesMusic(frame) : frame < frames;
  };

  CaptureWriter writer(file ? file->writablePath() : target.path.string(), options.outputPath,
                       VideoFormat{options.size.width, options.size.height, rate, options.lossless, options.crf,
                                   target.intoDevice});
  std::vector<float> sound;
  std::int64_t soundWritten = 0;

  std::int64_t frame = 0;
  for (; isCaptured(frame); ++frame) {
    writer.writeFrame(maker.makeNextFrame());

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
    const std::int64_t total = options.wholeTrack ? (isCaptured(frame + 1) ? std::max(expectedFrames(), frame + 2)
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
