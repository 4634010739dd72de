#include "capture/CaptureRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "files/QuotedName.h"
#include "capture/CaptureBackdrop.h"
#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "capture/ChapterList.h"
#include "capture/MusicDecoder.h"
#include "capture/OutputTarget.h"
#include "capture/TemporaryOutput.h"
#include "effect/FlashMeasure.h"
#include "files/MusicArguments.h"
#include "files/MusicFileCheck.h"
#include "files/RefusalLine.h"
#include "frames/FrameMaker.h"
#include "frames/StreamedMusic.h"
#include "frames/TrackSequence.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"
#include "taglib/TagReader.h"

namespace morvek {

namespace {

/// A music file the sequence reads while the progress may still ask it for its length.
class SharedMusic final : public MusicSource {
 public:
  explicit SharedMusic(std::shared_ptr<MusicFile> file) : file_(std::move(file)) {}
  std::size_t read(std::span<float> stereo) override { return file_->read(stereo); }
  void rewind() override { file_->rewind(); }

 private:
  std::shared_ptr<MusicFile> file_;
};

/// Sound handed to the writer at a time (128 KiB), so that a frame lasting an hour
/// needs no more memory than one lasting a sixtieth of a second.
constexpr std::int64_t kSoundPieceFrames = 1 << 14;

/// For each track, the bytes of the tracks from it to the list's end, and one 0 after them:
/// what the progress has to go by for the tracks not opened yet (a file that is not there, or
/// not a regular file, counts nothing). Refuses first an output that is one of the tracks, or
/// chapters that would be written into the video. One look at each track, for a list of a
/// million.
std::vector<std::int64_t> checkedTrackBytes(const CaptureOptions& options, const std::vector<Track>& music) {
  struct Written {
    const std::string& path;
    struct stat info {};
    bool exists = false;
    bool isMusic = false;
  };
  Written written[] = {{options.outputPath}, {options.chaptersPath}};
  for (Written& file : written) file.exists = !file.path.empty() && ::stat(file.path.c_str(), &file.info) == 0;
  std::vector<std::int64_t> bytes(music.size() + 1, 0);
  for (std::size_t i = 0; i < music.size(); ++i) {
    struct stat info {};
    if (::stat(music[i].path.c_str(), &info) != 0) continue;
    for (Written& file : written) {
      file.isMusic = file.isMusic || (file.exists && file.info.st_dev == info.st_dev && file.info.st_ino == info.st_ino);
    }
    if (S_ISREG(info.st_mode)) bytes[i] = static_cast<std::int64_t>(info.st_size);
  }
  for (const Written& file : written) {
    if (file.isMusic) throw CaptureError("cannot write " + quotedName(file.path) + ": it is the music file");
  }
  std::error_code unknown;
  if (!options.chaptersPath.empty() && std::filesystem::equivalent(options.chaptersPath, options.outputPath, unknown)) {
    throw CaptureError("cannot write " + quotedName(options.chaptersPath) + ": it is the video file");
  }
  for (std::size_t i = music.size(); i-- > 0;) bytes[i] += bytes[i + 1];
  return bytes;
}

/// The tracks the music arguments stand for: folders and playlists read from the disk,
/// what could not become a track told through `notice`. None at all ends the capture.
std::vector<Track> namedTracks(const std::vector<std::string>& arguments, const CaptureNotice& notice) {
  ExpandedMusic music = expandMusicArguments(arguments);
  if (music.tracks.empty() && music.problems.size() == 1) throw CaptureError(music.problems.front());
  for (const std::string& problem : music.problems) notice(problem);
  if (music.tracks.empty()) throw CaptureError("none of the music named can be played");
  return std::move(music.tracks);
}

/// Runs `step`, turning a file system error into the user's message about the file `name` written.
template <typename Step>
void onTheOutput(const std::string& name, Step&& step) {
  try {
    step();
  } catch (const std::filesystem::filesystem_error& error) {
    throw CaptureError("cannot write " + quotedName(name) + ": " + outputFaultReason(name, error));
  }
}

/// The chapters' text into `path`: a file appears complete or not at all, a device is written into.
void writeChaptersFile(const std::string& path, const OutputTarget& target, const std::string& text) {
  const auto writeInto = [&](const std::string& name) {
    std::ofstream stream(name, std::ios::binary | std::ios::trunc);
    stream << text;
    stream.close();
    if (!stream) throw CaptureError("cannot write " + quotedName(path) + ": " + std::strerror(errno));
  };
  if (target.intoDevice) {
    writeInto(target.path.string());
    return;
  }
  onTheOutput(path, [&] {
    TemporaryOutput file(target.path);
    writeInto(file.writablePath());
    file.commit();
  });
}

}  // namespace

std::string skippedLine(const std::string& reason) { return reason; }

CaptureResult runCapture(const CaptureOptions& options, std::span<const std::uint8_t> pictureFile,
                         const FrameProgress& progress, const CaptureNotice& notice) {
  const FrameRate rate = options.frameRate;
  // With the whole track, this is found out as the music is decoded.
  const std::int64_t frames = options.wholeTrack ? 0 : frameCountFor(options.seconds, rate);
  const std::vector<Track> named = namedTracks(options.musicPaths, notice);
  const std::vector<std::int64_t> bytesFrom = checkedTrackBytes(options, named);
  // A picture that cannot be shown is refused before anything is written.
  CaptureBackdrop backdrop(options.backdrop, options.size, named);

  // Everything that can be known about the output is found out before the work.
  const OutputTarget target = findOutputTarget(options.outputPath);
  std::optional<OutputTarget> chaptersTarget;
  if (!options.chaptersPath.empty()) {
    chaptersTarget = findOutputTarget(options.chaptersPath);
    // Whether its folder takes a new file, found out now rather than after the work.
    if (!chaptersTarget->intoDevice) {
      onTheOutput(options.chaptersPath, [&] { const TemporaryOutput trial(chaptersTarget->path); });
    }
  }
  std::optional<TemporaryOutput> file;
  if (!target.intoDevice) onTheOutput(options.outputPath, [&] { file.emplace(target.path); });

  // Each track is opened only when the one before it ends, and tried as the show tries it: a
  // long list starts at once, and one that cannot play costs what its trial costs.
  std::vector<std::string> titles(named.size());  //!< for the chapters, found as each track opens
  // The track being decoded, watched so that the progress can ask it how long it now thinks it is.
  std::weak_ptr<MusicFile> decoding;
  TrackSequence sequence(
      named.size(),
      [&](std::size_t index) -> std::unique_ptr<MusicSource> {
        const Track& track = named[index];
        // What a look at the file tells is said in the show's words, with where the list named it.
        if (const MusicStatus check = checkMusicFile(track.path); !check.playable) {
          throw CaptureError(cannotPlayLine(track.path, placeInList(track.origin), check.reason));
        }
        auto file = std::make_shared<MusicFile>(track.path);
        // A file without tags goes by the title its playlist gives it.
        const std::string tagged = readTrackTags(track.path).title;
        titles[index] = trackTitle(tagged.empty() ? track.title : tagged, track.path);
        decoding = file;
        return std::make_unique<SharedMusic>(std::move(file));
      },
      [&](const std::string& reason) { notice(skippedLine(reason)); });
  StreamedMusic music(sequence, options.wholeTrack ? AfterTheTrack::Silence : AfterTheTrack::Loop);
  // The first playable track is found before the work, so that music that cannot play fails
  // with nothing written; its frames are the ones the first frame reads.
  music.musicEndAtOrBefore(1);

  // The whole list's frame count is known only once its end is decoded; until then the
  // progress counts on the tracks heard, the decoder's best guess at the one being decoded,
  // which it corrects as it goes, and for the files still to come their bytes at the seconds
  // a byte has given so far.
  std::size_t startsCounted = 0;
  std::int64_t heardBytes = 0;  //!< of the tracks heard so far: skipped ones say nothing of the music's bytes
  const auto expectedFrames = [&] {
    if (const std::optional<std::int64_t> pass = sequence.firstPassFrames()) {
      return std::max<std::int64_t>(1, frameCountFor(static_cast<double>(*pass) / kSampleRate, rate));
    }
    const std::vector<TrackSequence::TrackStart>& starts = sequence.firstPassStarts();
    if (starts.empty()) return std::int64_t{1};
    for (; startsCounted < starts.size(); ++startsCounted) {
      const std::size_t track = starts[startsCounted].track;
      heardBytes += bytesFrom[track] - bytesFrom[track + 1];
    }
    const std::shared_ptr<MusicFile> file = decoding.lock();
    const std::size_t current = starts.back().track;
    const double heard = static_cast<double>(starts.back().frame) / kSampleRate + (file ? file->expectedSeconds() : 0.0);
    const double secondsPerByte = heardBytes > 0 ? heard / static_cast<double>(heardBytes) : 0.0;
    return std::max<std::int64_t>(
        1, frameCountFor(heard + secondsPerByte * static_cast<double>(bytesFrom[current + 1]), rate));
  };

  auto picture = std::make_unique<PictureBuffer>();
  if (options.painMode) {
    if (!loadPicture(pictureFile, *picture)) {
      throw CaptureError("this morvek-capture carries no picture for --pain");
    }
  }
  const FrameSize show = showFrameFor(options.size, options.fill);
  FrameMaker maker(music, FrameSettings{rate, options.painMode, options.gain, options.flashLimit, show.width},
                   *picture);
  std::optional<FlashMeasure> flashes;
  if (options.flashReport) {
    flashes.emplace(FlashRegions{show.width, show.height},
                    (rate.numerator + rate.denominator - 1) / rate.denominator);
  }
  const auto isCaptured = [&](std::int64_t frame) {
    return options.wholeTrack ? maker.carriesMusic(frame) : frame < frames;
  };

  CaptureWriter writer(file ? file->writablePath() : target.path.string(), options.outputPath,
                       VideoFormat{options.size.width, options.size.height, options.fill, rate, options.lossless,
                                   options.crf, target.intoDevice,
                                   options.alpha ? alphaFormatFor(options.outputPath, options.lossless) : nullptr,
                                   backdrop.active()});
  std::vector<float> sound;
  std::int64_t soundWritten = 0;

  std::int64_t frame = 0;
  for (; isCaptured(frame); ++frame) {
    const std::span<const std::uint32_t> pixels = maker.makeNextFrame();
    if (flashes) flashes->addFrame(pixels);
    if (backdrop.active()) {
      writer.writeFrame(pixels, backdrop.forTrack(sequence.trackAt(frameStartSample(frame, rate))));
    } else {
      writer.writeFrame(pixels);
    }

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

  // One file alone, without --chapters, makes the video it always made.
  std::string chaptersText;
  if (named.size() > 1 || chaptersTarget) {
    std::vector<TrackMark> pass;
    for (const TrackSequence::TrackStart& start : sequence.firstPassStarts()) {
      pass.push_back(TrackMark{start.frame, titles[start.track]});
    }
    std::vector<Chapter> chapters = chaptersWithin(
        pass, sequence.firstPassFrames().value_or(std::numeric_limits<std::int64_t>::max()), soundWritten);
    // The last frame may show a little longer than the music lasts: the last chapter holds it too.
    if (!chapters.empty()) chapters.back().end = std::max(soundWritten, frameStartSample(frame, rate));
    writer.addChapters(chapters);
    chaptersText = chapterDescription(chapters, soundWritten);
    if (chaptersTarget) {
      if (const std::string warning = shortChapterWarning(chapters, soundWritten); !warning.empty()) notice(warning);
    }
  }
  writer.finish();
  if (file) onTheOutput(options.outputPath, [&] { file->commit(); });
  if (chaptersTarget) writeChaptersFile(options.chaptersPath, *chaptersTarget, chaptersText);
  CaptureResult result;
  result.frames = frame;
  result.showSeconds = static_cast<double>(frame) * static_cast<double>(rate.denominator) / static_cast<double>(rate.numerator);
  if (flashes) result.flashes = flashes->report();
  return result;
}

}  // namespace morvek
