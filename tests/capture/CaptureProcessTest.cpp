// The real morvek-capture as a process under abuse: closed or broken standard streams,
// interrupting signals, and frames so long that their sound could fill the memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Runs the real program either through a shell command, when only its end matters, or as a
// CaptureProcess, when a test has to signal it, choose its streams or measure its memory. The MP3
// is made once per suite, and each test writes into its own folder, where partialFiles() shows
// whether a capture is still at work or left something behind.
class CaptureProcessTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDirectory>();
    makeMp3(music(), {{"whitenoise vol 0.5", 0.5}, {"sine 5383 vol 0.02", 0.5}});
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override {
    folder_ = scratch_->path() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }

  static fs::path music() { return scratch_->path() / "music.mp3"; }

  /// The arguments of a lossless capture of `seconds` at 10 fps into `output`.
  static std::vector<std::string> arguments(const std::string& seconds, const fs::path& output) {
    // Lossless output goes into .mkv files in these tests. The caller gives the seconds as text
    // because they are passed on as a command-line argument.
    return {"--lossless", "--seconds", seconds, "--fps", "10", music().string(), output.string()};
  }

  std::vector<fs::path> partialFiles() const { return partialFilesIn(folder_); }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
  fs::path folder_;
};

struct ClosedStreamCase {
  const char* name;
  const char* redirection;  //!< the shell's way of starting a program with the descriptor closed
};

void PrintTo(const ClosedStreamCase& value, std::ostream* out) { *out << value.name; }

class ClosedStandardStream : public CaptureProcessTest, public testing::WithParamInterface<ClosedStreamCase> {};

// A newly opened file takes the lowest free descriptor. With output closed, for example, the video
// itself could become descriptor 1, and text meant for the terminal would land inside it.
// Comparing with a reference made by the same options reveals even one stray byte.
TEST_P(ClosedStandardStream, LeavesTheVideoExactlyAsWithAllThreeOpen) {
  const fs::path reference = folder_ / "reference.mkv";
  const fs::path output = folder_ / "closed.mkv";
  ASSERT_EQ(runCapture(arguments("1", reference)).exitCode, 0);
  const CommandResult result = runCommand(captureCommand(arguments("1", output)) + " " + GetParam().redirection);
  EXPECT_EQ(result.exitCode, 0);
  // Comparing inside EXPECT_TRUE keeps the videos' raw bytes out of the failure message.
  EXPECT_TRUE(readFile(output) == readFile(reference)) << "the video differs from one made with every stream open";
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedStandardStream,
                         testing::Values(ClosedStreamCase{"Input", "0<&-"}, ClosedStreamCase{"Output", "1>&-"},
                                         ClosedStreamCase{"Error", "2>&-"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureProcessTest, ProgressIntoAPipeNobodyReadsIsDroppedAndTheCaptureFinishes) {
  // Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process. The
  // checks on `end` therefore tell a capture that survived from one killed by its own progress
  // output.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);  // no reader from the start: every progress line meets a broken pipe
  const fs::path output = folder_ / "show.mkv";
  CaptureProcess capture(arguments("1", output), {pipeEnds[1], 0});
  ::close(pipeEnds[1]);
  const ProcessEnd end = capture.wait();
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(probeStream(output, "v", "nb_read_frames")["nb_read_frames"], "10");
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& value, std::ostream* out) { *out << value.name; }

class InterruptedCapture : public CaptureProcessTest, public testing::WithParamInterface<SignalCase> {};

// `exited` separates a program that caught the signal, cleaned up and returned from one the signal
// killed. The code follows the shell's convention: SIGINT is 2 and gives 130, SIGTERM is 15 and
// gives 143.
TEST_P(InterruptedCapture, RemovesItsPartialFileKeepsTheOldOutputAndExitsWith128PlusTheSignal) {
  const fs::path output = folder_ / "show.mkv";
  std::ofstream(output) << "the old show";
  // An hour at 10 fps is 36000 frames, which leaves ample time for the signal to arrive before the
  // capture is done.
  CaptureProcess capture(arguments("3600", output), {});
  // In the middle: once frames are going into the partial file.
  ASSERT_TRUE(waitUntilUnderWay(folder_)) << capture.errors();
  capture.sendSignal(GetParam().signal);
  const ProcessEnd end = capture.wait();
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 128 + GetParam().signal);
  // Progress may come earlier in the error output, so only its end is fixed.
  EXPECT_TRUE(capture.errors().ends_with("morvek-capture: interrupted; nothing written\n")) << capture.errors();
  EXPECT_TRUE(partialFiles().empty());
  EXPECT_EQ(readFile(output), "the old show");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedCapture,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureProcessTest, AHangUpIgnoredAtTheStartAsByNohupStaysIgnored) {
  const fs::path output = folder_ / "show.mkv";
  // An ignored signal stays ignored across exec. A program that installs its own handler without
  // looking at the inherited setting would undo what nohup arranged, and this capture would end
  // early instead of writing its 4 x 10 = 40 frames.
  CaptureProcess capture(arguments("4", output), {-1, SIGHUP});
  ASSERT_TRUE(waitFor(60.0, [&] { return !partialFiles().empty(); }));
  capture.sendSignal(SIGHUP);
  const ProcessEnd end = capture.wait();
  EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
  EXPECT_EQ(end.exitCode, 0) << capture.errors();
  EXPECT_EQ(probeStream(output, "v", "nb_read_frames")["nb_read_frames"], "40");
}

TEST_F(CaptureProcessTest, AFrameTenMinutesLongNeedsNoMoreMemoryThanAShortCapture) {
  // The short capture gives the baseline: whatever the program and its libraries need anyway is in
  // both peaks, so their difference shows what the length of the frame adds.
  CaptureProcess shortCapture(arguments("1", folder_ / "short.mkv"), {});
  const ProcessEnd shortEnd = shortCapture.wait();
  ASSERT_EQ(shortEnd.exitCode, 0) << shortCapture.errors();

  // One frame that carries ten minutes of sound: 212 MB as float, were it held at once.
  const fs::path output = folder_ / "long.mkv";
  CaptureProcess longCapture({"--lossless", "--fps", "1/600", "--seconds", "600", music().string(), output.string()},
                             {});
  const ProcessEnd longEnd = longCapture.wait();
  ASSERT_EQ(longEnd.exitCode, 0) << longCapture.errors();
  // Shows that the ten minutes of sound were really written; a capture that dropped them would
  // pass the memory check for nothing.
  EXPECT_NEAR(std::stod(probeStream(output, "a", "duration")["duration"]), 600.0, 0.1);
  // The margin is a quarter of what the whole sound would take.
  EXPECT_LT(longEnd.maxResidentKiB, shortEnd.maxResidentKiB + 50 * 1024)
      << "peak resident memory in KiB; a one-second capture peaks at " << shortEnd.maxResidentKiB;
}

}  // namespace
}  // namespace morvek
