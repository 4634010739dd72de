// The real morvek-capture making its video in segments on every processor it may use, and in parts that machines make
// apart and the join puts together: the same bytes however and wherever they are made.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureTools.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

/// 18 s at 10 fps in 320x240: five segments, four of 40 frames and one of 20, quick to encode.
/// Parts are made of segments without asking; the one-machine video only with --segments.
const std::vector<std::string> kFiveSegments = {"--size", "320x240", "--fps", "10", "--seconds", "18"};
// Has to ask for the same video as kFiveSegments, with --segments as the one difference, because
// the tests compare or contrast the files made from the two lists.
const std::vector<std::string> kFiveSegmentsOnOneMachine = {"--segments", "--size", "320x240", "--fps", "10",
                                                            "--seconds", "18"};
// Goes with the option lists above: 40 frames are 4 s at 10 fps, and 18 s make the 180 frames
// below. A change to the rate or the length there has to be repeated in these constants.
constexpr int kSegmentFrames = 40;
constexpr int kFrames = 180;

// One video format the tests run in. Options and extension belong together, since the extension
// names the output that those options produce.
struct FormatCase {
  const char* name;
  std::vector<std::string> options;
  const char* extension;
};

void PrintTo(const FormatCase& value, std::ostream* out) { *out << value.name; }

const FormatCase kFormats[] = {{"H264", {}, ".mp4"}, {"Lossless", {"--lossless"}, ".mkv"}};

// Offers what the segment and part tests share: music made once per suite, a folder per test, and
// captured(), which turns a run into the bytes to compare. The tests mostly make the same show in
// two ways and ask for equal files, so the options of both ways have to match except for what is
// being tested.
class CaptureSegmentsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDirectory>();
    // The pieces last 13 s together, less than the 18 s the captures ask for.
    makeMp3(music(), {{"whitenoise vol 0.5", 4}, {"sine 5383 vol 0.02", 3}, {"", 1}, {"whitenoise vol 0.3", 5}});
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    // Turns the slashes of parameterized names into dots, so Cases/PartedCapture and a test ending
    // in /H264 give one flat folder name instead of nested folders.
    std::replace(name.begin(), name.end(), '/', '.');
    folder_ = scratch_->path() / name;
    fs::create_directories(folder_);
  }

  static fs::path music() { return scratch_->path() / "music.mp3"; }

  /// The capture's options followed by the music and the output.
  static std::vector<std::string> command(std::vector<std::string> options, const std::vector<fs::path>& files) {
    // The order counts: the output has to come last, as captured() reads the file named by the
    // last argument.
    for (const fs::path& file : files) options.push_back(file.string());
    return options;
  }

  /// Runs a capture that must succeed and returns the bytes of its output.
  static std::string captured(const std::vector<std::string>& arguments) {
    const CommandResult result = runCapture(arguments);
    // A fatal assertion cannot be used in a function that returns a value, so a failed run is
    // recorded and the test goes on with whatever the file holds.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return readFile(arguments.back());
  }

  std::vector<fs::path> partialFiles() const { return partialFilesIn(folder_); }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
  fs::path folder_;
};

/// taskset's lists for the first processor this test may use, the first two, and all of them.
std::vector<std::string> oneTwoAndAllProcessors() {
  // Asks for the processors this process may use, not for those the machine has, as taskset could
  // fail on one outside that set. An empty result means that the set is unknown or has fewer than
  // two, and the caller skips.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  if (cpus.size() < 2) return {};
  std::string all;
  // The numbers may have gaps: with 2, 3 and 6 allowed, the lists become "2", "2,3" and "2,3,6".
  for (const int cpu : cpus) {
    if (!all.empty()) all += ',';
    all += std::to_string(cpu);
  }
  std::string firstTwo = std::to_string(cpus[0]);
  firstTwo += ',';
  firstTwo += std::to_string(cpus[1]);
  std::vector<std::string> lists = {std::to_string(cpus[0]), firstTwo};
  // With exactly two processors the full list equals the second one, so it is not run again.
  if (cpus.size() > 2) lists.push_back(all);
  return lists;
}

class SegmentedCapture : public CaptureSegmentsTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(SegmentedCapture, WritesTheSameBytesOnOneTwoAndAllProcessors) {
  // The workers are as many as the processors the capture may use, as on another machine.
  const std::vector<std::string> processors = oneTwoAndAllProcessors();
  if (processors.empty()) GTEST_SKIP() << "this test may run on one processor only";
  std::vector<std::string> options = kFiveSegmentsOnOneMachine;
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  std::string first;
  // The first run sets MALLOC_PERTURB_ to 170 and the later ones to 85, since first.empty() counts
  // as 1 until bytes are stored. The two values are opposite in each of their eight bits, so glibc
  // fills heap memory differently and output that depends on unwritten memory would differ.
  for (const std::string& list : processors) {
    const fs::path output = folder_ / ("on-" + list + GetParam().extension);
    // Whatever the heap holds: an encoder that read memory it never wrote would show it here.
    const CommandResult result = runCommand("MALLOC_PERTURB_=" + std::to_string(85 * (1 + first.empty())) +
                                            " taskset -c " + list + " " +
                                            captureCommand(command(options, {music(), output})));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const std::string bytes = readFile(output);
    // The first run becomes the reference and has its frames counted; the later ones only need to
    // equal it.
    if (first.empty()) {
      first = bytes;
      EXPECT_EQ(probeStream(output, "v", "nb_read_frames")["nb_read_frames"], std::to_string(kFrames));
    } else {
      EXPECT_TRUE(bytes == first) << "processors " << processors.front() << " and " << list << " wrote different bytes";
    }
  }
}

// FFV1 makes every frame a key frame; H.264 only where an encoder starts or its own rules want one.
TEST_F(CaptureSegmentsTest, StartsEveryH264SegmentWithAKeyFrame) {
  const fs::path output = folder_ / "keys.mp4";
  captured(command(kFiveSegmentsOnOneMachine, {music(), output}));
  // Reads the packets' flags, which needs no decoding. -select_streams v keeps sound packets out
  // of the list.
  const CommandResult keys = runCommand("ffprobe -v error -select_streams v -show_entries packet=pts_time,flags "
                                        "-of csv=p=0 " + test::shellQuote(output.string()));
  ASSERT_EQ(keys.exitCode, 0) << keys.errors;
  std::vector<int> keyFrames;
  std::istringstream lines(keys.output);
  for (std::string line; std::getline(lines, line);) {
    // "pts_time,flags": the time in seconds at 10 fps, and K for a key frame.
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || line.find('K', comma) == std::string::npos) continue;
    // A packet at 4.0 s becomes frame 40. Rounding absorbs the small error of times printed as
    // decimals.
    keyFrames.push_back(static_cast<int>(std::lround(std::stod(line.substr(0, comma)) * 10.0)));
  }
  // Guards the search below, which would succeed anywhere if nearly all frames were key frames.
  // The bound is 180 / 4 = 45.
  EXPECT_EQ(keyFrames.size() < kFrames / 4, true) << "nearly every frame is a key frame: the test sees nothing";
  // Looks at frames 0, 40, 80, 120 and 160. Further key frames in between are allowed.
  for (int start = 0; start < kFrames; start += kSegmentFrames) {
    EXPECT_NE(std::find(keyFrames.begin(), keyFrames.end(), start), keyFrames.end()) << "no key frame at " << start;
  }
}

// Without --segments the capture is the one encoder's video it always was: x264 with B-frames, which the
// segments' encoders never use.
TEST_F(CaptureSegmentsTest, IsMadeByOneEncoderWithoutTheOption) {
  const fs::path single = folder_ / "single.mp4";
  const fs::path segmented = folder_ / "segmented.mp4";
  const std::string singleBytes = captured(command(kFiveSegments, {music(), single}));
  const std::string segmentedBytes = captured(command(kFiveSegmentsOnOneMachine, {music(), segmented}));
  // ffprobe gives the depth of frame reordering here, which is 0 without B-frames. The value thus
  // tells which kind of encoder made each file, and the byte comparison confirms that the two
  // differ.
  EXPECT_NE(probeStream(single, "v", "has_b_frames")["has_b_frames"], "0");
  EXPECT_EQ(probeStream(segmented, "v", "has_b_frames")["has_b_frames"], "0");
  EXPECT_FALSE(singleBytes == segmentedBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentedCapture, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

class PartedCapture : public CaptureSegmentsTest, public testing::WithParamInterface<FormatCase> {};

// Makes the show once in a single run with --segments and once as three parts that are then
// joined, and asks for identical files. The parts get the same options without --segments.
TEST_P(PartedCapture, ThreePartsRunByGnuParallelJoinIntoTheOneMachineFile) {
  if (runCommand("parallel --version").exitCode != 0) GTEST_SKIP() << "GNU parallel is not installed";
  std::vector<std::string> options = kFiveSegments;
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  std::vector<std::string> oneMachine = options;
  oneMachine.push_back("--segments");
  const std::string whole =
      captured(command(oneMachine, {music(), folder_ / (std::string("whole") + GetParam().extension)}));

  // The README's recipe for one machine: each part a job, then the join.
  std::vector<std::string> partCommand = options;
  // GNU parallel replaces {} with each value after `:::`, so the second job gets --part 2/3 and
  // writes part2.part.
  partCommand.insert(partCommand.end(), {"--part", "{}/3", music().string(), (folder_ / "part{}.part").string()});
  // The halt option stops the other jobs as soon as one fails and makes parallel itself return a
  // failure, which the next check relies on.
  const CommandResult parts = runCommand("parallel --halt now,fail=1 " + captureCommand(partCommand) + " ::: 1 2 3");
  ASSERT_EQ(parts.exitCode, 0) << parts.errors;
  const fs::path joined = folder_ / (std::string("joined") + GetParam().extension);
  const std::string joinedBytes = captured(
      {"--join", (folder_ / "part1.part").string(), (folder_ / "part2.part").string(),
       (folder_ / "part3.part").string(), joined.string()});
  // Two empty files would be equal as well, so an empty reference must not count as a match.
  EXPECT_FALSE(whole.empty());
  EXPECT_TRUE(joinedBytes == whole) << "the joined file differs from the one-machine file";
}

INSTANTIATE_TEST_SUITE_P(Cases, PartedCapture, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureSegmentsTest, AListWithChaptersThroughPartsIsTheOneMachineVideoAndText) {
  const fs::path first = folder_ / "first.mp3";
  const fs::path second = folder_ / "second.mp3";
  makeMp3(first, {{"whitenoise vol 0.5", 9}});
  makeMp3(second, {{"sine 5383 vol 0.02", 4}, {"whitenoise vol 0.4", 5}});
  // With `track` in place of a number the length comes from the tracks, so this show covers both
  // files.
  const std::vector<std::string> options = {"--size", "320x240", "--fps", "10", "--seconds", "track"};
  std::vector<std::string> whole = options;
  whole.insert(whole.end(), {"--segments", "--chapters", (folder_ / "whole.txt").string(), first.string(),
                             second.string(), (folder_ / "whole.mp4").string()});
  const std::string wholeBytes = captured(whole);
  // The part's first character goes into the file name: 1/2 is written to part1.part. Neither run
  // is given --chapters.
  for (const char* part : {"1/2", "2/2"}) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--part", part, first.string(), second.string(),
                                       (folder_ / (std::string("part") + part[0] + ".part")).string()});
    captured(arguments);
  }
  // The parts are handed over in reverse, so the result also shows that the join puts them in
  // order. It gets no music, so the chapter text can come only from what the part files carry.
  const std::string joined = captured({"--chapters", (folder_ / "joined.txt").string(), "--join",
                                       (folder_ / "part2.part").string(), (folder_ / "part1.part").string(),
                                       (folder_ / "joined.mp4").string()});
  EXPECT_TRUE(joined == wholeBytes) << "the joined file differs from the one-machine file";
  EXPECT_EQ(readFile(folder_ / "joined.txt"), readFile(folder_ / "whole.txt"));
  // Equal files could share the same mistake, so the chapters are also read from the joined video.
  // Their titles are the tracks' file names without the extension.
  const std::vector<ProbedChapter> chapters = probeChapters(folder_ / "joined.mp4");
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0].title, "first");
  EXPECT_EQ(chapters[1].title, "second");
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> parts;  //!< of the parts made once for the suite
  // Markers such as {1} or {music} stand for paths, which depend on a scratch directory that does
  // not exist yet when the cases are built. The test fills them in.
  std::string message;             //!< the line said, after "morvek-capture: "
};

void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }

// Makes its five part files once and shares them among the cases, since the joins only read them.
class RefusedJoin : public CaptureSegmentsTest, public testing::WithParamInterface<RefusalCase> {
 protected:
  /// Parts 1 to 3 of one capture, part 2 of the same capture at another quality, and of other music.
  static void SetUpTestSuite() {
    // This function hides the base class's own, so it has to call it: scratch_ and the music are
    // needed from the next line on.
    CaptureSegmentsTest::SetUpTestSuite();
    partsFolder_ = scratch_->path() / "parts";
    fs::create_directories(partsFolder_);
    const fs::path otherMusic = scratch_->path() / "other.mp3";
    makeMp3(otherMusic, {{"whitenoise vol 0.4", 12}});
    // Makes one part file. The extra options follow the shared ones, and a failed assertion leaves
    // just this lambda, so the setup goes on with the next part.
    const auto part = [&](std::vector<std::string> extra, const fs::path& track, const std::string& number,
                          const std::string& name) {
      std::vector<std::string> arguments = kFiveSegments;
      arguments.insert(arguments.end(), extra.begin(), extra.end());
      arguments.insert(arguments.end(), {"--part", number, track.string(), (partsFolder_ / name).string()});
      const CommandResult result = runCapture(arguments);
      ASSERT_EQ(result.exitCode, 0) << result.errors;
    };
    for (const char* number : {"1", "2", "3"}) part({}, music(), std::string(number) + "/3", std::string(number));
    part({"--crf", "30"}, music(), "2/3", "2-crf30");
    part({}, otherMusic, "2/3", "2-other");
  }

  static inline fs::path partsFolder_;
};

TEST_P(RefusedJoin, SaysWhyInOneLineAndWritesNothing) {
  std::vector<std::string> arguments = {"--join"};
  for (const std::string& part : GetParam().parts) {
    arguments.push_back(part == "music" ? music().string() : (partsFolder_ / part).string());
  }
  const fs::path output = folder_ / "joined.mp4";
  arguments.push_back(output.string());
  const CommandResult result = runCapture(arguments);
  EXPECT_EQ(result.exitCode, 1);
  std::string expected = GetParam().message;
  for (const char* part : {"1", "2", "3", "2-crf30", "2-other"}) {
    const std::string marker = std::string("{") + part + "}";
    // Repeats until no marker is left, because the message of ARepeat names {1} twice. The braces
    // keep the plain number in "part 1 of 3" from being replaced.
    for (std::size_t at; (at = expected.find(marker)) != std::string::npos;) {
      expected.replace(at, marker.size(), (partsFolder_ / part).string());
    }
  }
  if (const std::size_t at = expected.find("{music}"); at != std::string::npos) {
    // 7 is the length of "{music}".
    expected.replace(at, 7, music().string());
  }
  // Compares the whole error output, so a progress line or a second message would fail the test as
  // well.
  EXPECT_EQ(result.errors, "morvek-capture: " + expected + "\n");
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(partialFiles().empty());
}

// In the first two cases the numbers 1 to 3 are complete, so the refusal can come only from the
// part that does not belong. ARepeat likewise has a full set plus one copy too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedJoin,
    testing::Values(RefusalCase{"AnotherQuality", {"1", "2-crf30", "3"}, "{2-crf30} and {1} are parts of different captures"},
                    RefusalCase{"OtherMusic", {"1", "2-other", "3"}, "{2-other} and {1} are parts of different captures"},
                    RefusalCase{"AGap", {"1", "3"}, "part 2 of 3 is missing"},
                    RefusalCase{"ARepeat", {"1", "2", "3", "1"}, "part 1 of 3 is given twice: {1} and {1}"},
                    RefusalCase{"NoPartAtAll", {"1", "music", "2", "3"}, "{music} is not a part of a morvek-capture"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
  const char* name;
  int signal;
};

void PrintTo(const EndCase& value, std::ostream* out) { *out << value.name; }

class EndedPart : public CaptureSegmentsTest, public testing::WithParamInterface<EndCase> {};

// Ends a long part halfway, once by a signal that a program can catch and once by SIGKILL, which
// none can. In both cases nothing may stand under the final name; what a kill leaves behind keeps
// its partial name and must be refused by the join.
TEST_P(EndedPart, LeavesNoFinishedPartThatAJoinWouldTake) {
  const fs::path output = folder_ / "part1.part";
  CaptureProcess capture({"--lossless", "--fps", "10", "--seconds", "3600", "--part", "1/2", music().string(),
                          output.string()},
                         {});
  // In the middle: once segments are going into the partial file.
  ASSERT_TRUE(waitUntilUnderWay(folder_)) << capture.errors();
  capture.sendSignal(GetParam().signal);
  const ProcessEnd end = capture.wait();
  EXPECT_FALSE(fs::exists(output));
  if (GetParam().signal == SIGKILL) {
    // Nothing can clean up after a kill: what it leaves is no part.
    ASSERT_EQ(partialFiles().size(), 1u);
    // Names the leftover directly, so the refusal has to rest on what the file holds, not on its
    // absence.
    const CommandResult join = runCapture({"--join", partialFiles()[0].string(), (folder_ / "joined.mkv").string()});
    EXPECT_EQ(join.exitCode, 1);
    EXPECT_NE(join.errors.find("is not a part of a morvek-capture"), std::string::npos) << join.errors;
    EXPECT_FALSE(fs::exists(folder_ / "joined.mkv"));
  } else {
    EXPECT_TRUE(end.exited);
    // SIGINT is 2, so the expected code is 130.
    EXPECT_EQ(end.exitCode, 128 + GetParam().signal);
    EXPECT_TRUE(partialFiles().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedPart,
                         testing::Values(EndCase{"Killed", SIGKILL}, EndCase{"Interrupted", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HopelessCase {
  const char* name;
  // Chooses which command meets the unwritable output: joining a finished part, or making a new
  // one.
  bool join;
};

void PrintTo(const HopelessCase& value, std::ostream* out) { *out << value.name; }

class HopelessPartOutput : public CaptureSegmentsTest, public testing::WithParamInterface<HopelessCase> {};

TEST_P(HopelessPartOutput, FailsAtOnceBeforeAnyFrame) {
  // Permission bits do not stop root, but sysfs takes no new file from anyone.
  if (!fs::is_directory("/sys/kernel")) GTEST_SKIP() << "no sysfs here";
  const std::string output = "/sys/kernel/morvek-capture-test.mp4";
  std::vector<std::string> arguments;
  if (GetParam().join) {
    std::vector<std::string> part = kFiveSegments;
    // A join needs a valid part, so one that covers the whole show, 1/1, is made in a writable
    // folder first. Its own run must not fail, or the join could be refused for the wrong reason.
    part.insert(part.end(), {"--part", "1/1", music().string(), (folder_ / "whole.part").string()});
    captured(part);
    arguments = {"--join", (folder_ / "whole.part").string(), output};
  } else {
    arguments = kFiveSegments;
    arguments.insert(arguments.end(), {"--part", "1/3", music().string(), output});
  }
  const CommandResult result = runCapture(arguments);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors.find("frames ("), std::string::npos) << "rendered before failing:\n" << result.errors;
  // The expected text stops after the colon because the system's reason is left open.
  EXPECT_NE(result.errors.find("morvek-capture: cannot write " + output + ": "), std::string::npos) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, HopelessPartOutput,
                         testing::Values(HopelessCase{"Part", false}, HopelessCase{"Join", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
