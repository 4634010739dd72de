#include "capture/CaptureRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "files/QuotedName.h"
#include "capture/CaptureBackdrop.h"
#include "capture/CaptureError.h"
#include "capture/CaptureWriter.h"
#include "capture/ChapterList.h"
#include "capture/MusicDecoder.h"
#include "capture/OutputTarget.h"
#include "capture/PartFile.h"
#include "capture/SegmentLength.h"
#include "capture/SegmentPool.h"
#include "capture/SegmentedWriter.h"
#include "capture/TemporaryOutput.h"
#include "effect/FlashMeasure.h"
#include "files/MusicArguments.h"
#include "files/MusicFileCheck.h"
#include "files/RefusalLine.h"
#include "frames/FrameMaker.h"
#include "frames/FramePlanner.h"
#include "frames/StreamedMusic.h"
#include "frames/TrackSequence.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"
#include "taglib/TagReader.h"

extern "C" {
#include <libavformat/version.h>
}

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
/// Sound frames the sound encoder is given ahead of the frames planned: more than it holds back
/// (AAC's priming and its frame), so that all of a segment's sound packets are out of it when
/// the segment's last frame is planned.
constexpr std::int64_t kSoundLeadFrames = 1 << 13;
/// How often the progress line is brought up to date while the workers encode.
constexpr double kProgressSeconds = 0.1;

/// Everything of the command that shapes the video's bytes besides the music: parts with a
/// different one belong to another capture.
std::string commandIdentity(const CaptureOptions& options, const VideoFormat& format) {
  std::string identity = std::string(LIBAVCODEC_IDENT) + " " + LIBAVFORMAT_IDENT;
  for (const std::int64_t value :
       {std::int64_t{format.width}, std::int64_t{format.height}, std::int64_t{format.fill},
        format.frameRate.numerator, format.frameRate.denominator, std::int64_t{format.lossless},
        std::int64_t{format.crf}, std::int64_t{options.painMode}, std::int64_t{options.flashLimit},
        std::int64_t{options.gain.automatic}, std::int64_t{options.wholeTrack},
        framesPerSegment(format.frameRate, options.size)}) {
    identity += ' ';
    identity += std::to_string(value);
  }
  char exact[64];
  std::snprintf(exact, sizeof exact, " %a %a", static_cast<double>(options.gain.factor),
                options.wholeTrack ? 0.0 : options.seconds);
  return identity + exact;
}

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

/// The music from `written` up to `upTo`, handed to `write` in pieces of kSoundPieceFrames at most; the music
/// before `nextWindow`, the next frame's window, is let go as the sound passes it. Returns where the sound now ends.
template <typename Write>
std::int64_t passSound(StreamedMusic& music, std::int64_t written, std::int64_t upTo, std::int64_t nextWindow,
                       std::vector<float>& piece, Write&& write) {
  while (written < upTo) {
    const std::int64_t frames = std::min(upTo - written, kSoundPieceFrames);
    piece.resize(static_cast<std::size_t>(frames) * 2);
    music.copyFrames(written, piece);
    write(piece);
    written += frames;
    music.forgetBefore(std::min(written, nextWindow));
  }
  return written;
}

/// The chapters of the list's first pass within the sound written, titled; the last frame may show a little
/// longer than the music lasts, and the last chapter holds it too (it ends at `videoEnd` then).
std::vector<Chapter> passChapters(const TrackSequence& sequence, const std::vector<std::string>& titles,
                                  std::int64_t soundWritten, std::int64_t videoEnd) {
  std::vector<TrackMark> pass;
  for (const TrackSequence::TrackStart& start : sequence.firstPassStarts()) {
    pass.push_back(TrackMark{start.frame, titles[start.track]});
  }
  std::vector<Chapter> chapters =
      chaptersWithin(pass, sequence.firstPassFrames().value_or(std::numeric_limits<std::int64_t>::max()), soundWritten);
  if (!chapters.empty()) chapters.back().end = std::max(soundWritten, videoEnd);
  return chapters;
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
  const std::optional<PartNumber>& part = options.part;
  const OutputTarget target = findOutputTarget(options.outputPath);
  if (part && target.intoDevice) {
    throw CaptureError("cannot write " + quotedName(options.outputPath) + ": a part is written into a file");
  }
  std::optional<OutputTarget> chaptersTarget;
  // A part's chapters go into the video; the join writes their text.
  if (!options.chaptersPath.empty() && !part) {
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
  const FrameSettings frameSettings{rate, options.painMode, options.gain, options.flashLimit, show.width};
  if (!options.segments) {
    // One encoder makes the whole video, frame after frame, as it always did.
    FrameMaker maker(music, frameSettings, *picture);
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
      soundWritten = passSound(music, soundWritten, soundEnd, nextWindow, sound,
                               [&](std::span<const float> piece) { writer.writeSound(piece); });
      music.forgetBefore(nextWindow);
      const std::int64_t total = options.wholeTrack ? (isCaptured(frame + 1) ? std::max(expectedFrames(), frame + 2)
                                                                             : frame + 1)
                                                    : frames;
      progress(frame + 1, total);
    }

    // One file alone, without --chapters, makes the video it always made.
    std::string chaptersText;
    if (named.size() > 1 || chaptersTarget) {
      const std::vector<Chapter> chapters = passChapters(sequence, titles, soundWritten, frameStartSample(frame, rate));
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
    result.showSeconds =
        static_cast<double>(frame) * static_cast<double>(rate.denominator) / static_cast<double>(rate.numerator);
    if (flashes) result.flashes = flashes->report();
    return result;
  }

  // In segments: each planned here in order, and encoded by an encoder of its own on a pool of workers.
  FramePlanner planner(music, frameSettings, *picture);
  std::optional<FlashMeasure> flashes;
  std::optional<PlannedFramePainter> measuredFrames;  //!< painted once more, in order, for the measure
  if (options.flashReport) {
    flashes.emplace(FlashRegions{show.width, show.height},
                    (rate.numerator + rate.denominator - 1) / rate.denominator);
    measuredFrames.emplace(frameSettings, *picture);
  }
  const auto isCaptured = [&](std::int64_t frame) {
    return options.wholeTrack ? planner.carriesMusic(frame) : frame < frames;
  };

  const VideoFormat format{options.size.width, options.size.height, options.fill, rate, options.lossless,
                           options.crf, target.intoDevice};
  const std::string writtenPath = file ? file->writablePath() : target.path.string();
  std::optional<SegmentedWriter> writer;
  std::optional<PartWriter> partWriter;
  if (part) {
    partWriter.emplace(writtenPath, options.outputPath);
  } else {
    writer.emplace(writtenPath, options.outputPath, format);
  }
  SoundEncoder sound(format, options.outputPath);
  Fingerprint fingerprint;
  fingerprint.add(commandIdentity(options, format));

  const std::int64_t segmentFrames = framesPerSegment(rate, options.size);
  const int workers = workerCount(videoCodecFor(format).workerBytesPerPixel * options.size.width *
                                  options.size.height);
  // Segments planned and not yet written: the segments' files and the frames' plans are all the
  // memory that the track's length adds, and each worker has one to encode and one waiting.
  const std::size_t inFlight = static_cast<std::size_t>(2 * workers + 1);
  const std::string spillFolder =
      file ? file->temporaryPath().parent_path().string() : std::filesystem::temp_directory_path().string();
  SegmentPool pool(
      workers,
      [&] { return std::make_unique<SegmentEncoder>(format, frameSettings, *picture, options.outputPath); },
      spillFolder.empty() ? "." : spillFolder);

  struct Planned {
    std::int64_t index = 0;
    std::int64_t endFrame = 0;  //!< the next segment's first frame
    bool encoded = false;       //!< false: another part's, for the plan only
  };
  std::deque<Planned> unwritten;
  std::int64_t planned = 0;  //!< frames planned so far
  bool allPlanned = false;
  std::int64_t soundWritten = 0;
  std::vector<float> soundPiece;
  std::int64_t ownFramesPlanned = 0;

  // The sound goes to the encoder a little ahead of the frames, so that a segment's sound
  // packets are all out of the encoder once the frames after it are planned.
  // Music before `nextWindow`, the next frame's window, is let go as the sound passes it.
  const auto feedSound = [&](std::int64_t upTo, std::int64_t nextWindow) {
    soundWritten = passSound(music, soundWritten, upTo, nextWindow, soundPiece,
                             [&](std::span<const float> piece) { sound.write(piece); });
  };
  const auto soundEnd = [&](std::int64_t position) {
    const std::int64_t end = music.musicEndAtOrBefore(position);
    return options.wholeTrack ? end : std::min(end, frameStartSample(frames, rate));
  };

  std::int64_t nextSegment = 0;
  const auto planSegment = [&] {
    SegmentJob job;
    job.index = nextSegment++;
    const bool encoded = !part || part->holds(job.index);
    for (std::int64_t i = 0; i < segmentFrames && isCaptured(planned); ++i, ++planned) {
      PlannedFrame frame = planner.planNextFrame();
      if (flashes) flashes->addFrame(measuredFrames->paint(frame));
      if (encoded) job.frames.push_back(frame);
      const std::int64_t nextWindow = frameWindowStart(planned + 1, rate);
      feedSound(soundEnd(frameStartSample(planned + 1, rate) + kSoundLeadFrames), nextWindow);
      music.forgetBefore(std::min(soundWritten, nextWindow));
    }
    if (!isCaptured(planned)) {
      allPlanned = true;
      feedSound(soundEnd(frameStartSample(planned, rate)), frameWindowStart(planned, rate));
      sound.finish();
    }
    unwritten.push_back(Planned{job.index, planned, encoded});
    if (encoded) {
      ownFramesPlanned += static_cast<std::int64_t>(job.frames.size());
      pool.submit(std::move(job));
    }
  };

  // A segment's sound: the packets before the next segment's first frame, or all that are left after the last.
  std::deque<Packet> segmentSound;
  const auto takeSound = [&](const Planned& segment, bool last) {
    segmentSound.clear();
    std::deque<Packet>& encoded = sound.packets();
    const std::int64_t end = frameStartSample(segment.endFrame, rate);
    while (!encoded.empty() && (last || encoded.front()->pts < end)) {
      fingerprint.add(encoded.front()->pts);
      fingerprint.add(encoded.front()->data, static_cast<std::size_t>(encoded.front()->size));
      segmentSound.push_back(std::move(encoded.front()));
      encoded.pop_front();
    }
  };

  const auto progressTotal = [&] {
    if (!part) return options.wholeTrack ? (allPlanned ? planned : std::max(expectedFrames(), planned + 1)) : frames;
    if (allPlanned) return ownFramesPlanned;
    const std::int64_t whole = options.wholeTrack ? std::max(expectedFrames(), planned + 1) : frames;
    return std::max(ownFramesPlanned, whole / part->count);
  };
  std::int64_t reported = -1;
  const auto report = [&] {
    const std::int64_t done = pool.framesDone();
    if (done == reported) return;
    reported = done;
    progress(done, std::max(progressTotal(), done + (allPlanned ? 0 : 1)));
  };

  std::int64_t segmentCount = 0;
  while (!allPlanned || !unwritten.empty()) {
    if (!allPlanned && unwritten.size() < inFlight) {
      planSegment();
      report();
      continue;
    }
    const Planned head = unwritten.front();
    // Its sound is out of the encoder once the segment after it is planned (it is: only a full
    // queue of three or more gets here, or one with every segment planned and the sound ended).
    std::optional<EncodedSegment> video;
    if (head.encoded) {
      video = pool.take(head.index, kProgressSeconds);
      if (!video) {
        report();
        continue;
      }
    }
    const bool last = allPlanned && unwritten.size() == 1;
    takeSound(head, last);
    if (writer && video) writer->writeSegment(segmentSound, video->packets, video->packetCount);
    if (partWriter && video) partWriter->addSegment(head.index, segmentSound, *video);
    unwritten.pop_front();
    segmentCount = head.index + 1;
    report();
  }
  const std::int64_t frame = planned;

  // One file alone, without --chapters, makes the video it always made.
  std::string chaptersText;
  std::vector<Chapter> chapters;
  const bool chaptersInVideo = named.size() > 1 || !options.chaptersPath.empty();
  if (chaptersInVideo) {
    chapters = passChapters(sequence, titles, soundWritten, frameStartSample(frame, rate));
    chaptersText = chapterDescription(chapters, soundWritten);
    if (chaptersTarget) {
      if (const std::string warning = shortChapterWarning(chapters, soundWritten); !warning.empty()) notice(warning);
    }
  }
  if (writer) {
    if (chaptersInVideo) writer->addChapters(chapters);
    writer->finish();
  } else {
    fingerprint.add(segmentCount);
    fingerprint.add(static_cast<std::int64_t>(chaptersInVideo));
    for (const Chapter& chapter : chapters) {
      fingerprint.add(chapter.start);
      fingerprint.add(chapter.end);
      fingerprint.add(chapter.title);
    }
    PartSummary summary;
    summary.fingerprint = fingerprint.text();
    summary.part = *part;
    summary.format = format;
    summary.segmentCount = segmentCount;
    summary.chaptersInVideo = chaptersInVideo;
    summary.chapters = chapters;
    summary.soundFrames = soundWritten;
    partWriter->finish(std::move(summary));
  }
  if (file) onTheOutput(options.outputPath, [&] { file->commit(); });
  if (chaptersTarget) writeChaptersFile(options.chaptersPath, *chaptersTarget, chaptersText);
  CaptureResult result;
  result.frames = part ? ownFramesPlanned : frame;
  result.showSeconds = static_cast<double>(result.frames) * static_cast<double>(rate.denominator) /
                       static_cast<double>(rate.numerator);
  if (flashes) result.flashes = flashes->report();
  return result;
}

CaptureResult joinCapture(const CaptureOptions& options) {
  struct OpenPart {
    std::string path;
    RecordStream file;
    PartSummary summary;
    struct stat info {};
  };
  std::vector<OpenPart> parts;
  for (const std::string& path : options.musicPaths) {
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) throw CaptureError("cannot read " + quotedName(path) + ": " + std::strerror(errno));
    parts.push_back(OpenPart{path, RecordStream(stream, quotedName(path)), {}});
    OpenPart& opened = parts.back();
    if (::fstat(::fileno(stream), &opened.info) != 0) throw CaptureError("cannot read " + quotedName(path));
    opened.summary = readPartSummary(opened.file);
  }
  const OpenPart& first = parts.front();
  const int count = first.summary.part.count;
  for (const OpenPart& other : parts) {
    if (other.summary.fingerprint != first.summary.fingerprint || other.summary.part.count != count) {
      throw CaptureError(quotedName(other.path) + " and " + quotedName(first.path) + " are parts of different captures");
    }
  }
  std::vector<OpenPart*> byNumber(static_cast<std::size_t>(count), nullptr);
  for (OpenPart& opened : parts) {
    OpenPart*& slot = byNumber[static_cast<std::size_t>(opened.summary.part.index - 1)];
    if (slot != nullptr) {
      throw CaptureError("part " + std::to_string(opened.summary.part.index) + " of " + std::to_string(count) +
                         " is given twice: " + quotedName(slot->path) + " and " + quotedName(opened.path));
    }
    slot = &opened;
  }
  std::string missing;
  int missingCount = 0;
  for (int number = 1; number <= count; ++number) {
    if (byNumber[static_cast<std::size_t>(number - 1)] != nullptr) continue;
    if (missingCount++ < 5) missing += (missing.empty() ? "" : ", ") + std::to_string(number);
  }
  if (missingCount > 0) {
    throw CaptureError(std::string(missingCount == 1 ? "part " : "parts ") + missing + (missingCount > 5 ? ", ..." : "") +
                       " of " + std::to_string(count) + (missingCount == 1 ? " is" : " are") + " missing");
  }

  const OutputTarget target = findOutputTarget(options.outputPath);
  struct stat outputInfo {};
  if (::stat(target.path.c_str(), &outputInfo) == 0) {
    for (const OpenPart& opened : parts) {
      if (opened.info.st_dev == outputInfo.st_dev && opened.info.st_ino == outputInfo.st_ino) {
        throw CaptureError("cannot write " + quotedName(options.outputPath) + ": it is one of the parts");
      }
    }
  }
  std::optional<OutputTarget> chaptersTarget;
  if (!options.chaptersPath.empty()) {
    chaptersTarget = findOutputTarget(options.chaptersPath);
    if (!chaptersTarget->intoDevice) {
      onTheOutput(options.chaptersPath, [&] { const TemporaryOutput trial(chaptersTarget->path); });
    }
  }
  std::optional<TemporaryOutput> file;
  if (!target.intoDevice) onTheOutput(options.outputPath, [&] { file.emplace(target.path); });

  VideoFormat format = first.summary.format;
  format.intoDevice = target.intoDevice;
  SegmentedWriter writer(file ? file->writablePath() : target.path.string(), options.outputPath, format);
  std::vector<std::size_t> nextOfPart(static_cast<std::size_t>(count), 0);
  std::deque<Packet> sound;
  std::int64_t frames = 0;
  for (std::int64_t segment = 0; segment < first.summary.segmentCount; ++segment) {
    const auto number = static_cast<std::size_t>(segment % count);
    OpenPart& opened = *byNumber[number];
    const std::vector<PartSummary::Segment>& held = opened.summary.segments;
    if (nextOfPart[number] >= held.size() || held[nextOfPart[number]].index != segment) {
      throw CaptureError(quotedName(opened.path) + " is damaged: it lacks segment " + std::to_string(segment));
    }
    const PartSummary::Segment& entry = held[nextOfPart[number]++];
    opened.file.seek(entry.offset);
    sound.clear();
    for (std::int64_t i = 0; i < entry.soundPackets; ++i) {
      sound.emplace_back(allocated(av_packet_alloc()));
      opened.file.readPacket(*sound.back());
    }
    writer.writeSegment(sound, opened.file, entry.videoPackets);
    frames += entry.videoPackets;
  }
  if (first.summary.chaptersInVideo) writer.addChapters(first.summary.chapters);
  writer.finish();
  if (file) onTheOutput(options.outputPath, [&] { file->commit(); });
  if (chaptersTarget) {
    writeChaptersFile(options.chaptersPath, *chaptersTarget,
                      chapterDescription(first.summary.chapters, first.summary.soundFrames));
  }
  CaptureResult result;
  result.frames = frames;
  result.showSeconds = static_cast<double>(frames) * static_cast<double>(format.frameRate.denominator) /
                       static_cast<double>(format.frameRate.numerator);
  return result;
}

}  // namespace morvek
