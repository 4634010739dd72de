// The real morvek-capture on several music files: back to back without a gap, a chapter for each, the bad ones
// skipped, and the chapters file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureTools.h"
#include "HostileTags.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kFps = 10;
// 44100 / 10 is 4410 with no remainder. The frame count below relies on this whole number, so
// another kFps must divide 44100 too.
constexpr std::int64_t kSoundFramesPerVideoFrame = 44100 / kFps;
/// FLAC keeps 16 bits: a sample may move by half a step of 1/32768 on the way.
constexpr float kSixteenBitStep = 1.0f / 32768.0f;
/// MP4 keeps chapter times in milliseconds.
constexpr double kChapterTimeTolerance = 0.001;

/// Small, quick videos: what is tested is the timing, the sound and the chapters.
std::vector<std::string> smallVideo(std::vector<std::string> arguments) {
  // The shared options go in front, so the caller's last argument stays last on the command line,
  // where the output path belongs.
  std::vector<std::string> all{"--size", "64x48", "--fps", std::to_string(kFps)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

/// Three tracks of different tones and lengths; the middle one a FLAC file whose tags give it a title.
struct Album {
  // The files are written into the scratch directory, which must outlive the use of the album. The
  // names sort in playing order, and the numbers and spaces in them return in the chapter titles.
  explicit Album(const ScratchDirectory& scratch)
      : first(scratch / "01 Low.mp3"), second(scratch / "02 mid.flac"), third(scratch / "03 High.mp3") {
    makeMp3(first, {{"sine 330 vol 0.5", 1.5}});
    // sox is called directly because this track needs a FLAC file with a Title comment. The path
    // is quoted for the shell, as it contains a space.
    const CommandResult flac = runCommand("sox -n -r 44100 -c 2 --comment 'Title=Middle piece' " +
                                          test::shellQuote(second.string()) + " synth 2 sine 660 vol 0.5");
    // A constructor cannot use GoogleTest's ASSERT macros, which return from the function, so a
    // failed fixture ends the test by an exception.
    if (flac.exitCode != 0) throw std::runtime_error("sox: " + flac.errors);
    makeMp3(third, {{"sine 990 vol 0.5", 1.33}});  // the last frame shows past the music's end
  }

  std::vector<std::string> paths() const { return {first.string(), second.string(), third.string()}; }

  fs::path first, second, third;
};

/// `parts` one after another, as one sound.
std::vector<float> joined(const std::vector<std::vector<float>>& parts) {
  // The parts are interleaved stereo of whole pairs, so placing one behind the other keeps left
  // and right in step.
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

/// The first sample where `heard` and `expected` differ by more than FLAC's rounding, or -1.
std::ptrdiff_t firstDifference(const std::vector<float>& heard, const std::vector<float>& expected) {
  // Only the length both have in common is compared sample by sample; a difference in length is
  // judged afterwards.
  for (std::size_t i = 0; i < std::min(heard.size(), expected.size()); ++i) {
    if (std::fabs(heard[i] - expected[i]) > kSixteenBitStep) return static_cast<std::ptrdiff_t>(i);
  }
  // If the common part agrees but the lengths differ, the result is the length of the shorter one,
  // so -1 promises equal length as well. Positions count both channels: 88,200 is one second in.
  return heard.size() == expected.size() ? -1 : static_cast<std::ptrdiff_t>(std::min(heard.size(), expected.size()));
}

/// How often `part` occurs in `text`.
std::size_t timesIn(const std::string& text, const std::string& part) {
  std::size_t times = 0;
  // The search goes on one character after the last hit, so overlapping hits count too: "aa"
  // occurs twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++times;
  return times;
}

void expectChapters(const fs::path& video, const std::vector<ProbedChapter>& expected) {
  const std::vector<ProbedChapter> chapters = probeChapters(video);
  // Guards the indexing below. ASSERT leaves just this helper, so the calling test carries on
  // after a mismatch.
  ASSERT_EQ(chapters.size(), expected.size());
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    EXPECT_EQ(chapters[i].title, expected[i].title) << "chapter " << i;
    EXPECT_NEAR(chapters[i].startSeconds, expected[i].startSeconds, kChapterTimeTolerance) << "chapter " << i;
    EXPECT_NEAR(chapters[i].endSeconds, expected[i].endSeconds, kChapterTimeTolerance) << "chapter " << i;
  }
}

struct ContainerCase {
  const char* name;
  std::vector<std::string> options;
  const char* extension;
  // AAC changes the samples, so for the MP4 case the test checks the frame count and the chapters
  // but not the sound itself.
  bool exactSound;  //!< lossless: the sound can be compared sample by sample
};

void PrintTo(const ContainerCase& value, std::ostream* out) { *out << value.name; }

class WholeList : public testing::TestWithParam<ContainerCase> {};

// A list played once must lose or add nothing between tracks: the sound is their plain
// concatenation, each chapter starts where the track before it ends, and the frame count covers
// the sum. The same expectations are run against both containers.
TEST_P(WholeList, ThreeTracksMakeOneVideoAsLongAsTheirSumWithAChapterEach) {
  const ScratchDirectory scratch;
  const Album album(scratch);
  // Measured from the files and not taken from the durations asked of sox, because MP3 encoding
  // may add samples at the ends.
  const std::int64_t lengths[] = {decodedSoundFrames(album.first), decodedSoundFrames(album.second),
                                  decodedSoundFrames(album.third)};
  const std::int64_t sum = lengths[0] + lengths[1] + lengths[2];

  const fs::path video = scratch / (std::string("album.") + GetParam().extension);
  const fs::path chaptersFile = scratch / "chapters.txt";
  std::vector<std::string> arguments = GetParam().options;
  arguments.insert(arguments.end(), {"--seconds", "track", "--chapters", chaptersFile.string()});
  for (const std::string& path : album.paths()) arguments.push_back(path);
  arguments.push_back(video.string());
  const CommandResult result = runCapture(smallVideo(arguments));
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  // Rounds up, so a last frame partly filled with sound is still counted. The nominal 4.83 s are
  // 213,003 sound frames, or 48.3 video frames, which gives 49.
  const std::int64_t frames = (sum + kSoundFramesPerVideoFrame - 1) / kSoundFramesPerVideoFrame;
  EXPECT_EQ(probeStream(video, "v", "nb_read_frames")["nb_read_frames"], std::to_string(frames));
  if (GetParam().exactSound) {
    // The result -1 also requires equal length, so the sound may not be padded out to the end of
    // the last video frame.
    EXPECT_EQ(firstDifference(decodeSound(video), joined({decodeSound(album.first), decodeSound(album.second),
                                                           decodeSound(album.third)})),
              -1)
        << "the tracks are not heard back to back";
  }
  // The last chapter ends with the video and not with the music. By the nominal lengths that is
  // 4.9 s, while the music ends at 4.83 s.
  const double videoSeconds = static_cast<double>(frames) / kFps;
  expectChapters(video, {{0.0, lengths[0] / 44100.0, "01 Low"},
                         {lengths[0] / 44100.0, (lengths[0] + lengths[1]) / 44100.0, "Middle piece"},
                         {(lengths[0] + lengths[1]) / 44100.0, videoSeconds, "03 High"}});
  // Start times are cut down to whole seconds: the second track starts at about 1.5 s and is
  // listed at 0:01, the third at about 3.5 s and is listed at 0:03.
  EXPECT_EQ(readFile(chaptersFile), "0:00 01 Low\n0:01 Middle piece\n0:03 03 High\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeList,
                         testing::Values(ContainerCase{"Matroska", {"--lossless"}, "mkv", true},
                                         ContainerCase{"Mp4", {}, "mp4", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each track is the same sound with a different tag in front, so the tag alone makes the
// difference. The titles are checked in the chapters file as well as in the video, as they are
// written out separately for each.
TEST(HostileTitles, ReachTheChaptersAsValidUtf8CutAtTheCap) {
  const ScratchDirectory scratch;
  const fs::path sound = scratch / "sound.mp3";
  // Longer than a second on purpose. Chapters that start within the same second share one line of
  // the chapters file, which would upset the line-by-line reading below.
  makeMp3(sound, {{"sine 440 vol 0.5", 1.1}});
  const std::string soundBytes = readFile(sound);
  const std::vector<test::HostileTitle> titles = test::hostileTitles();
  const fs::path chaptersFile = scratch / "chapters.txt";
  std::vector<std::string> arguments{"--lossless", "--seconds", "track", "--chapters", chaptersFile.string()};
  for (const test::HostileTitle& title : titles) {
    const fs::path track = scratch / (std::string(title.name) + ".mp3");
    // The tag's bytes go in front of the sound, where ID3v2 tags stand. The stream is a temporary
    // and closes with the statement, so the file is complete before the capture reads it.
    std::ofstream(track, std::ios::binary) << title.tag << soundBytes;
    arguments.push_back(track.string());
  }
  // A name that is not UTF-8 and has no tags names its chapter, as valid UTF-8 too.
  const fs::path untagged = scratch / "caf\xe9.mp3";
  // In UTF-8 the byte 0xE9 announces a sequence of three bytes, and here none follow it. It must
  // therefore come out as the replacement character U+FFFD.
  fs::copy_file(sound, untagged);
  arguments.push_back(untagged.string());
  arguments.push_back((scratch / "hostile.mkv").string());
  const CommandResult result = runCapture(smallVideo(arguments));
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  std::istringstream lines(readFile(chaptersFile));
  std::string line;
  for (const test::HostileTitle& title : titles) {
    ASSERT_TRUE(std::getline(lines, line)) << title.name;
    // Everything up to the first space is the time; the rest is the title, which may contain
    // spaces itself. A line break left inside a title would shift the lines after it and fail the
    // next title.
    EXPECT_EQ(line.substr(line.find(' ') + 1), title.shown) << title.name;
  }
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line.substr(line.find(' ') + 1), "caf\uFFFD");
  const std::vector<ProbedChapter> chapters = probeChapters(scratch / "hostile.mkv");
  // The one more is the untagged track, which is last in the list.
  ASSERT_EQ(chapters.size(), titles.size() + 1);
  for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(chapters[i].title, titles[i].shown) << titles[i].name;
}

// One pass is about 2.5 s, so 6 s hold two whole passes and the start of a third. Chapters begin
// near 0, 1.5, 2.5, 4 and 5 s, and the fifth is cut off by the end of the capture.
TEST(LoopedList, GoesOnIntoItsFirstTrackWithAChapterAtEachStart) {
  const ScratchDirectory scratch;
  const fs::path first = scratch / "a.mp3";
  const fs::path second = scratch / "b.mp3";
  makeMp3(first, {{"sine 330 vol 0.5", 1.5}});
  makeMp3(second, {{"sine 990 vol 0.5", 1.0}});
  const fs::path video = scratch / "loop.mkv";
  const CommandResult result =
      runCapture(smallVideo({"--lossless", "--seconds", "6", first.string(), second.string(), video.string()}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  const std::vector<float> a = decodeSound(first);
  const std::vector<float> b = decodeSound(second);
  // Three passes are about 7.5 s, more than needed, so the resize only cuts. It leaves 2 * 6 *
  // 44100 = 529,200 samples, which is 6 s of stereo.
  std::vector<float> expected = joined({a, b, a, b, a, b});
  expected.resize(2 * 6 * 44100);
  EXPECT_EQ(firstDifference(decodeSound(video), expected), -1);
  // The sizes count both channels, so half of them is sound frames. Using the decoded lengths
  // keeps the expected chapter times right even where the MP3 files are longer than asked.
  const double pass = static_cast<double>(a.size() + b.size()) / 2 / 44100.0;
  const double aSeconds = static_cast<double>(a.size()) / 2 / 44100.0;
  expectChapters(video, {{0.0, aSeconds, "a"},
                         {aSeconds, pass, "b"},
                         {pass, pass + aSeconds, "a"},
                         {pass + aSeconds, 2 * pass, "b"},
                         {2 * pass, 6.0, "a"}});
}

// The two bad files stand between the good ones, so the sound check also shows that skipping them
// leaves no gap: the second good track must follow directly on the first.
TEST(ListWithBadTracks, SkipsEachWithOneLineNamingItAndPlaysTheRest) {
  const ScratchDirectory scratch;
  const fs::path first = scratch / "a.mp3";
  const fs::path words = scratch / "words.mp3";
  const fs::path missing = scratch / "missing.mp3";
  const fs::path last = scratch / "b.mp3";
  makeMp3(first, {{"sine 330 vol 0.5", 1.0}});
  makeMp3(last, {{"sine 990 vol 0.5", 1.0}});
  { std::ofstream(words) << "not a song\n"; }
  const fs::path video = scratch / "list.mkv";
  const CommandResult result = runCapture(smallVideo(
      {"--lossless", "--seconds", "track", first.string(), words.string(), missing.string(), last.string(),
       video.string()}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  EXPECT_NE(result.errors.find("morvek-capture: cannot decode " + words.string() + ": it is not a sound file"),
            std::string::npos)
      << result.errors;
  // The show's words for a file that is not there.
  EXPECT_NE(result.errors.find("morvek-capture: cannot play " + missing.string() + ": missing.mp3 is not in " +
                               scratch.path().string() + "\n"),
            std::string::npos)
      << result.errors;
  // The prefix is shared by both messages, "cannot decode" for the text file and "cannot play" for
  // the missing one. Two hits in all mean that neither is reported twice and no good track is
  // complained about.
  EXPECT_EQ(timesIn(result.errors, "morvek-capture: cannot "), 2u) << "one line each: " << result.errors;
  EXPECT_EQ(firstDifference(decodeSound(video), joined({decodeSound(first), decodeSound(last)})), -1);
  EXPECT_EQ(probeChapters(video).size(), 2u);
}

// A list with some bad tracks still succeeds, but one without a single playable track must end
// with 1. The message gives the number of files tried, after the line for each.
TEST(ListWithBadTracks, WithNoneThatPlaysFailsAsBadMusicDoesAndWritesNothing) {
  const ScratchDirectory scratch;
  const fs::path words = scratch / "words.mp3";
  { std::ofstream(words) << "not a song\n"; }
  const fs::path video = scratch / "list.mp4";
  const CommandResult result =
      runCapture(smallVideo({words.string(), (scratch / "missing.mp3").string(), video.string()}));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("morvek-capture: cannot decode " + words.string()), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("morvek-capture: none of the 2 music files can be played\n"), std::string::npos)
      << result.errors;
  EXPECT_FALSE(fs::exists(video));
  // The one entry allowed is words.mp3, made by the test itself. Any output, finished or
  // temporary, would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1) << "left a file";
}

/// Peak memory allowed to a capture whose list holds gigabytes that cannot play: a few times what
/// a small capture holds (about 50 MiB), far below the gigabytes of a file read whole.
constexpr long kBoundedMemoryKiB = 300 * 1024;

/// A file of `bytes` zero bytes that takes no room on the disk, as a download preallocated and never finished.
void makeSparseZeros(const fs::path& path, std::uintmax_t bytes) {
  // The file has to exist before resize_file can lengthen it, and the added range reads as zeros.
  // On file systems with sparse files it occupies no blocks.
  std::ofstream(path).close();
  fs::resize_file(path, bytes);
}

// Six kinds of unplayable input are mixed with two short good tracks. The test looks at the time
// and memory spent, at one message for each bad file, and at the video, which must be the same as
// without them.
TEST(ListWithUnplayableFiles, SkipsEachWithItsLineInBoundedMemoryAndMakesTheVideoOfTheRest) {
  const ScratchDirectory scratch;
  const fs::path first = scratch / "a.mp3";
  const fs::path last = scratch / "b.mp3";
  makeMp3(first, {{"sine 330 vol 0.5", 1.0}});
  makeMp3(last, {{"sine 990 vol 0.5", 0.8}});
  // Each of these once kept the capture waiting for ever or reading gigabytes before its first frame.
  const fs::path fifo = scratch / "x.mp3";
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // so here. The file type has to be checked before such an open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path gigabyte = scratch / "download.mp3";
  makeSparseZeros(gigabyte, std::uintmax_t{1} << 30);
  const fs::path fourGigabytes = scratch / "disk image.flac";
  // The 4 is widened before the shift, since 4 << 30 is 4,294,967,296 and does not fit a 32-bit
  // int.
  makeSparseZeros(fourGigabytes, std::uintmax_t{4} << 30);
  // A little in front, then zeros: no head of zeros to refuse it by, only the search for its sound.
  const fs::path tagThenZeros = scratch / "tagged.mp3";
  { std::ofstream(tagThenZeros, std::ios::binary) << "ID3\x03" << std::string(6, '\0') << "TIT2 a title"; }
  // Lengthening keeps the bytes at the front, so the file starts with the tag and continues with
  // zeros up to 1 GiB.
  fs::resize_file(tagThenZeros, std::uintmax_t{1} << 30);
  const fs::path noise = scratch / "noise.mp3";
  {
    // A fixed seed gives the same 16 MiB in each run, as std::mt19937's sequence is laid down by
    // the standard. The test cannot pass or fail by the luck of the noise.
    std::mt19937 generator(7);
    std::string bytes(16 << 20, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    std::ofstream(noise, std::ios::binary) << bytes;
  }
  // /dev/zero has no end, so a reader that waits for the end of the file would not come back. The
  // order matters: the first two go before the first good track, the rest after it.
  const std::vector<std::string> unplayable{fifo.string(),         gigabyte.string(), "/dev/zero",
                                            fourGigabytes.string(), tagThenZeros.string(), noise.string()};

  const fs::path video = scratch / "list.mkv";
  std::vector<std::string> arguments{"--lossless", "--seconds", "track", unplayable[0], unplayable[1], first.string()};
  arguments.insert(arguments.end(), unplayable.begin() + 2, unplayable.end());
  arguments.insert(arguments.end(), {last.string(), video.string()});
  // CaptureProcess is used in place of runCapture because its result includes the peak memory of
  // the process.
  CaptureProcess capture(smallVideo(arguments), {});
  const ProcessEnd end = capture.wait();  // the test's timeout stands for a hang
  const std::string errors = capture.errors();
  // Both are needed: a process ended by a signal has not exited, and its exit code would say
  // nothing.
  ASSERT_TRUE(end.exited && end.exitCode == 0) << errors;
  EXPECT_LT(end.maxResidentKiB, kBoundedMemoryKiB);
  // Two wordings are in use: files that are not regular "cannot play", and regular files without
  // sound "holds no sound". Together they must come to six, one for each file.
  EXPECT_EQ(timesIn(errors, "morvek-capture: cannot play ") + timesIn(errors, "holds no sound"), unplayable.size())
      << "one line each: " << errors;
  // The count alone would accept two messages about one file and none about another, so each name
  // is looked for as well.
  for (const std::string& name : unplayable) {
    EXPECT_NE(errors.find(name), std::string::npos) << name << " is not named: " << errors;
  }
  EXPECT_NE(errors.find("morvek-capture: cannot play " + fifo.string() + ": it is not a regular file\n"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("morvek-capture: cannot play /dev/zero: it is not a regular file\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("morvek-capture: " + gigabyte.string() + " holds no sound that can be decoded\n"), std::string::npos)
      << errors;

  // The files that cannot play change nothing: the video is, byte for byte, the one of the rest alone.
  const fs::path plain = scratch / "plain.mkv";
  const CommandResult alone = runCapture(smallVideo({"--lossless", "--seconds", "track", first.string(),
                                                     last.string(), plain.string()}));
  ASSERT_EQ(alone.exitCode, 0) << alone.errors;
  EXPECT_TRUE(readFile(video) == readFile(plain)) << "the videos differ";
}

// Five equal tracks of 2 s make about 100 frames. The total can be right early only if the tracks
// still to come are estimated, and as they are alike in size and sound, their bytes are a good
// measure.
TEST(ListProgress, CountsOnTheBytesOfTheTracksNotOpenedYet) {
  const ScratchDirectory scratch;
  std::vector<std::string> arguments{"--lossless", "--seconds", "track"};
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}) {
    makeMp3(scratch / name, {{"sine 440 vol 0.5", 2.0}});
    arguments.push_back((scratch / name).string());
  }
  arguments.push_back((scratch / "list.mkv").string());
  const CommandResult result = runCapture(smallVideo(arguments));
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  std::vector<std::pair<long, long>> lines;  // "done/total frames"
  // Matches progress such as "10/100 frames"; the first group is the frames done, the second the
  // total as estimated at that moment.
  const std::regex line(R"((\d+)/(\d+) frames)");
  for (auto it = std::sregex_iterator(result.errors.begin(), result.errors.end(), line); it != std::sregex_iterator();
       ++it) {
    lines.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
  }
  ASSERT_GE(lines.size(), 5u) << result.errors;
  // By the last line every track has been played, so its total is taken as the true one and the
  // earlier totals are measured against it.
  const long frames = lines.back().second;
  EXPECT_EQ(lines.back().first, frames);
  // Each track opens only when it plays, yet from the first line on the total is the whole list's.
  for (const auto& [done, total] : lines) {
    // A fifth of about 100 frames is 20, the length of one track. A total that counted just the
    // tracks opened so far would begin near 20 and be off by about 80.
    EXPECT_LE(std::abs(total - frames), frames / 5) << done << "/" << total << " of " << frames;
  }
}

/// The chapters' titles of `video`, in order.
std::vector<std::string> chapterTitles(const fs::path& video) {
  std::vector<std::string> titles;
  for (const ProbedChapter& chapter : probeChapters(video)) titles.push_back(chapter.title);
  return titles;
}

// The names are chosen so that the order shows: sorted as plain text "10 Ten" would come before "2
// Two". The subfolder's track comes last, although its name starts with 1.
TEST(FolderOfMusic, StandsForItsSoundFilesInNaturalOrderThenItsSubfolders) {
  const ScratchDirectory scratch;
  const fs::path album = scratch / "album";
  fs::create_directories(album / "Disc 2");
  makeMp3(album / "10 Ten.mp3", {{"sine 660 vol 0.5", 0.5}});
  makeMp3(album / "2 Two.mp3", {{"sine 330 vol 0.5", 0.5}});
  makeMp3(album / "Disc 2" / "1 One.mp3", {{"sine 990 vol 0.5", 0.5}});
  { std::ofstream(album / "cover notes.txt") << "not music\n"; }
  const fs::path video = scratch / "album.mkv";
  const fs::path chaptersFile = scratch / "chapters.txt";
  const CommandResult result = runCapture(smallVideo(
      {"--lossless", "--seconds", "track", "--chapters", chaptersFile.string(), album.string(), video.string()}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  EXPECT_EQ(chapterTitles(video), (std::vector<std::string>{"2 Two", "10 Ten", "1 One"}));
  EXPECT_EQ(firstDifference(decodeSound(video), joined({decodeSound(album / "2 Two.mp3"), decodeSound(album / "10 Ten.mp3"),
                                                         decodeSound(album / "Disc 2" / "1 One.mp3")})),
            -1);
  EXPECT_EQ(result.errors.find("notes"), std::string::npos) << "a file that is not sound is passed by without a word";
  // The first two tracks start at 0 and about 0.5 s, both within second 0, so they share a line
  // with " / " between the titles. The third starts at about 1 s and gets its own.
  EXPECT_EQ(readFile(chaptersFile), "0:00 2 Two / 10 Ten\n0:01 1 One\n");
}

// The relative entries lead out of lists/ and into music/, so they are found only if resolved from
// the playlist's folder and not from the working directory. The last entry is an absolute path.
TEST(PlaylistOfMusic, PlaysItsEntriesResolvedFromItsFolderAndNamesTheMissingOne) {
  const ScratchDirectory scratch;
  fs::create_directories(scratch / "lists");
  fs::create_directories(scratch / "music");
  const fs::path first = scratch / "music" / "a.mp3";
  const fs::path second = scratch / "b.mp3";
  makeMp3(first, {{"sine 330 vol 0.5", 0.7}});
  makeMp3(second, {{"sine 990 vol 0.5", 0.6}});
  const fs::path playlist = scratch / "lists" / "mix.m3u";
  {
    // The missing file is on the fourth line, as the header and the #EXTINF line count too; the
    // error message must give that number. The #EXTINF title belongs to the entry right after it.
    std::ofstream(playlist) << "#EXTM3U\n#EXTINF:1,First\n../music/a.mp3\n../music/gone.mp3\n" << second.string() << "\n";
  }
  const fs::path video = scratch / "mix.mkv";
  const CommandResult result =
      runCapture(smallVideo({"--lossless", "--seconds", "track", playlist.string(), video.string()}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  // The playlist's title for a file without tags, as the show says it.
  EXPECT_EQ(chapterTitles(video), (std::vector<std::string>{"First", "b"}));
  // The missing entry leaves no silence behind: the second file follows the first directly.
  EXPECT_EQ(firstDifference(decodeSound(video), joined({decodeSound(first), decodeSound(second)})), -1);
  // Where the list named the missing file, in the show's words.
  EXPECT_NE(result.errors.find("morvek-capture: cannot play " + (scratch / "lists" / "../music/gone.mp3").string() +
                               " (line 4 of mix.m3u): gone.mp3 is not in " + (scratch / "music").string() + "\n"),
            std::string::npos)
      << result.errors;
}

// The same track is captured twice. With a single track no chapter is written by default; asking
// for the chapters file also puts one chapter into the video.
TEST(OneTrack, CarriesNoChapterUnlessTheChaptersAreAskedFor) {
  const ScratchDirectory scratch;
  const fs::path music = scratch / "Song.mp3";
  makeMp3(music, {{"sine 330 vol 0.5", 1.0}});
  const fs::path plain = scratch / "plain.mp4";
  ASSERT_EQ(runCapture(smallVideo({"--seconds", "track", music.string(), plain.string()})).exitCode, 0);
  EXPECT_TRUE(probeChapters(plain).empty());

  const fs::path asked = scratch / "asked.mp4";
  const fs::path chaptersFile = scratch / "chapters.txt";
  const CommandResult result = runCapture(
      smallVideo({"--seconds", "track", "--chapters", chaptersFile.string(), music.string(), asked.string()}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(probeChapters(asked).size(), 1u);
  EXPECT_EQ(readFile(chaptersFile), "0:00 Song\n");
}

TEST(ChaptersFile, ThatCannotBeWrittenFailsBeforeTheWork) {
  const ScratchDirectory scratch;
  const fs::path music = scratch / "a.mp3";
  makeMp3(music, {{"sine 330 vol 0.5", 1.0}});
  const fs::path video = scratch / "a.mp4";
  // The chapters path is the scratch directory itself. It exists but cannot be opened as a file
  // for writing, so the failure does not depend on permissions.
  const CommandResult result =
      runCapture(smallVideo({"--chapters", scratch.path().string(), music.string(), video.string()}));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("cannot write " + scratch.path().string()), std::string::npos) << result.errors;
  // Progress lines contain the word "frames", so its absence shows that the error came before any
  // were reported.
  EXPECT_EQ(result.errors.find("frames"), std::string::npos) << "the work began: " << result.errors;
  EXPECT_FALSE(fs::exists(video));
}

}  // namespace
}  // namespace morvek
