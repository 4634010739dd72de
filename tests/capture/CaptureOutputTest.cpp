// The real morvek-capture on outputs a careless or hostile user gives: devices, FIFOs, links,
// odd names, and outputs that cannot be written at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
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

/// A short capture: ten frames of one second of loud noise.
const std::vector<std::string> kShort = {"--seconds", "1", "--fps", "10"};

// Runs the real program on one MP3 made once per suite and gives each test its own folder below
// the shared scratch directory. A test passes options and an output path to capture(), then judges
// the exit code, the error text and what lies in its folder. The parameterized suites below derive
// from this class and share its static scratch_, which each suite sets at its start and resets at
// its end.
class CaptureOutputTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This has to come first: music() dereferences scratch_ to build its path.
    scratch_ = std::make_unique<ScratchDirectory>();
    makeMp3(music(), {{"whitenoise vol 0.5", 1.0}});
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override {
    // In a parameterized test the name holds a slash, as in
    // IsRefusedWithTheLimitItPasses/FarLongerPath, so the folder can be two levels deep. That is
    // why the next line makes parent folders as well.
    folder_ = scratch_->path() / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }

  static fs::path music() { return scratch_->path() / "music.mp3"; }

  // Puts the options first, then the music, then the output. The options come by value, so a
  // shared list such as kShort stays unchanged.
  static CommandResult capture(std::vector<std::string> options, const fs::path& output) {
    options.push_back(music().string());
    options.push_back(output.string());
    return runCapture(options);
  }

  // Searches the whole tree because a temporary file may lie beside the real target, as in the
  // `elsewhere` folder of the link tests.
  bool anyPartialFile() const {
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.path().extension() == ".partial") return true;
    }
    return false;
  }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
  fs::path folder_;  //!< this test's own
};

/// Makes a character device node, or says why the test cannot.
std::string makeDevice(const fs::path& path, unsigned major, unsigned minor) {
  // An empty string means success, so callers can test the reason itself. Linux asks for CAP_MKNOD
  // here, and without it the test is skipped instead of failing.
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0) return {};
  return std::string("mknod is not permitted here: ") + std::strerror(errno);
}

TEST_F(CaptureOutputTest, ANullDeviceIsWrittenIntoAndStaysADevice) {
  const fs::path null = folder_ / "null";
  // Major 1, minor 3 is Linux's null device. The node is the test's own, so a capture that did
  // replace it would leave the system's /dev/null alone.
  if (const std::string why = makeDevice(null, 1, 3); !why.empty()) GTEST_SKIP() << why;
  const CommandResult result = capture(kShort, null);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  struct stat node {};
  ASSERT_EQ(::stat(null.c_str(), &node), 0);
  EXPECT_TRUE(S_ISCHR(node.st_mode)) << "replaced by a file";
  // The file type alone would also accept another character device, so the device number is
  // compared too.
  EXPECT_EQ(node.st_rdev, makedev(1, 3));
  EXPECT_FALSE(anyPartialFile());
}

TEST_F(CaptureOutputTest, AFullDeviceFailsAsAFullDiskDoesAndStaysADevice) {
  const fs::path full = folder_ / "full";
  // Major 1, minor 7 is Linux's full device: opening it succeeds and writes to it fail with
  // ENOSPC. The failure therefore comes from writing, not from opening the output.
  if (const std::string why = makeDevice(full, 1, 7); !why.empty()) GTEST_SKIP() << why;
  const CommandResult result = capture(kShort, full);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("morvek-capture: cannot write " + full.string() + ": " + std::strerror(ENOSPC)),
            std::string::npos)
      << result.errors;
  struct stat node {};
  ASSERT_EQ(::stat(full.c_str(), &node), 0);
  EXPECT_TRUE(S_ISCHR(node.st_mode));
}

struct FifoCase {
  const char* name;
  const char* fifoName;
  std::vector<std::string> options;
  const char* container;  //!< what ffprobe names the format read from the FIFO
};

void PrintTo(const FifoCase& value, std::ostream* out) { *out << value.name; }

class CaptureIntoAFifo : public CaptureOutputTest, public testing::WithParamInterface<FifoCase> {};

// The shell line starts cat in the background first, because opening one end of a FIFO normally
// blocks until the other end is opened. The capture's status is saved before `wait`, which would
// overwrite $?, and `wait` lets cat finish so that `received` is complete when it is probed.
TEST_P(CaptureIntoAFifo, StreamsAPlayableVideoInTheContainerItsNameOrLosslessAsksFor) {
  const fs::path fifo = folder_ / GetParam().fifoName;
  const fs::path received = folder_ / "received";
  // The FIFO must exist before the command starts, or the reader would find nothing to open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> arguments = GetParam().options;
  arguments.insert(arguments.end(), kShort.begin(), kShort.end());
  arguments.push_back(music().string());
  arguments.push_back(fifo.string());
  // The reader gives up in time should the FIFO never be written (the capture replaced it).
  const CommandResult result = runCommand("timeout 60 cat " + test::shellQuote(fifo.string()) + " > " +
                                          test::shellQuote(received.string()) + " & " + captureCommand(arguments) +
                                          "; status=$?; wait; exit $status");
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(fs::is_fifo(fifo));
  auto video = probeStream(received, "v", "nb_read_frames");
  EXPECT_EQ(video["nb_read_frames"], "10");
  // ffprobe prints the demuxer's full list of names and a line end, so the comparison below is
  // with the whole list plus a newline, not with one container name.
  const CommandResult format = runCommand("ffprobe -v error -show_entries format=format_name -of default=noprint_wrappers=1:nokey=1 " +
                                          test::shellQuote(received.string()));
  EXPECT_EQ(format.output, std::string(GetParam().container) + "\n");
}

// The last case sets the two rules against each other: the name ends in .mp4, yet --lossless must
// win and give Matroska.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureIntoAFifo,
    testing::Values(FifoCase{"NoExtensionGivesMp4", "stream", {}, "mov,mp4,m4a,3gp,3g2,mj2"},
                    FifoCase{"ExtensionPicksTheContainer", "stream.mkv", {}, "matroska,webm"},
                    FifoCase{"LosslessIsMatroskaWhateverTheName", "stream.mp4", {"--lossless"}, "matroska,webm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureOutputTest, NamesWithAColonAreFilesNotProtocols) {
  fs::copy_file(music(), folder_ / "live:2020.mp3");
  // The shell enters the folder so that both names can be given bare. In an absolute path, slashes
  // would stand before the colon and `live:` could not pass for a protocol.
  const CommandResult result =
      runCommand("cd " + test::shellQuote(folder_.string()) + " && " +
                 captureCommand({"--seconds", "1", "--fps", "10", "live:2020.mp3", "clip:1.mp4"}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(probeStream(folder_ / "clip:1.mp4", "v", "nb_read_frames")["nb_read_frames"], "10");
}

TEST_F(CaptureOutputTest, ANameAsLongAsTheFileSystemAllowsIsWritten) {
  // 251 letters and the four bytes of .mp4 make 255. A temporary name made by adding .partial to
  // this one would take 263 bytes and be refused by the file system.
  const fs::path output = folder_ / (std::string(251, 'n') + ".mp4");  // 255 bytes, NAME_MAX
  const CommandResult result = capture(kShort, output);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(fs::is_regular_file(output));
  EXPECT_FALSE(anyPartialFile());
}

/// A path of exactly `length` bytes below `folder`: folders of 100 bytes, then a file name.
fs::path pathOfLength(const fs::path& folder, std::size_t length) {
  // Each turn of the loop adds 101 bytes, a separator and 100 letters, until at most 250 are left
  // for the name. With a folder of 95 bytes and a length of 4095, 3999 are left at first; 38 turns
  // bring that to 161, and 95 + 3838 + 1 + 161 = 4095. `length` must exceed the folder's own
  // length by at least five, since the subtractions are unsigned and would wrap.
  fs::path path = folder;
  while (length - path.native().size() - 1 > 250) path /= std::string(100, 'd');  // the name stays below 255
  // For a path of 4096 bytes the folder part stays below the limit and is made, so the file name
  // alone carries the path past it. For 5000 bytes the folder part has at least 4749 and is not
  // made.
  if (path.native().size() < 4096) fs::create_directories(path);  // beyond, the system takes no such folder
  const std::size_t nameLength = length - path.native().size() - 1;
  return path / (std::string(nameLength - 4, 'n') + ".mp4");
}

TEST_F(CaptureOutputTest, APathAsLongAsTheSystemAllowsIsWritten) {
  // 4095 bytes, PATH_MAX less its terminating zero: the temporary name beside it is longer.
  const fs::path output = pathOfLength(folder_, 4095);
  // Checks the helper itself: a path one byte shorter or longer would no longer test the limit.
  ASSERT_EQ(output.native().size(), 4095u);
  const CommandResult result = capture(kShort, output);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(probeStream(output, "v", "nb_read_frames")["nb_read_frames"], "10");
  // Counting the entries finds a leftover under any name, not just one that ends in .partial. The
  // single entry is the output.
  EXPECT_EQ(std::distance(fs::directory_iterator(output.parent_path()), fs::directory_iterator()), 1)
      << "the temporary file was left";
}

struct LongNameCase {
  const char* name;
  std::size_t pathLength;  //!< 0: a short path with one overlong name
  const char* message;
};

void PrintTo(const LongNameCase& value, std::ostream* out) { *out << value.name; }

class OverlongOutput : public CaptureOutputTest, public testing::WithParamInterface<LongNameCase> {};

// Each case passes one limit, of the whole path or of a single name, and the message must give the
// length found. The overlong name has 300 letters and .mp4, hence the 304 bytes its message
// states.
TEST_P(OverlongOutput, IsRefusedWithTheLimitItPasses) {
  const fs::path output = GetParam().pathLength == 0 ? folder_ / (std::string(300, 'n') + ".mp4")
                                                     : pathOfLength(folder_, GetParam().pathLength);
  const CommandResult result = capture(kShort, output);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find(GetParam().message), std::string::npos) << result.errors;
  // The text of a std::filesystem exception commonly starts with "filesystem error"; finding it
  // would mean that a raw exception reached the user.
  EXPECT_EQ(result.errors.find("filesystem"), std::string::npos) << result.errors;
  // Progress lines hold "frames (", as in "0/7200 frames (0%)", so their absence shows that the
  // refusal came before any progress was reported.
  EXPECT_EQ(result.errors.find("frames ("), std::string::npos) << "rendered before failing:\n" << result.errors;
}

// 4096 is the first length refused, one more than the length that the test above expects to be
// written.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlongOutput,
    testing::Values(LongNameCase{"PathOfPathMax", 4096, ": the path is 4096 bytes long; the system takes 4095 at most"},
                    LongNameCase{"FarLongerPath", 5000, ": the path is 5000 bytes long"},
                    LongNameCase{"NameLongerThanAFileNameMayBe", 0,
                                 "'nnnnnnnnnnnnnnnnnnnnnnnn...', is 304 bytes long; a file name may have 255 at most"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureOutputTest, AFileInAFolderThatTakesNoNewFileSaysSo) {
  if (!fs::is_regular_file("/proc/version")) GTEST_SKIP() << "no /proc here";
  // The text is read before and after the capture, so the test also notices an existing file being
  // changed although the capture reported a failure.
  const std::string before = readFile("/proc/version");
  const CommandResult result = capture(kShort, "/proc/version");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("cannot write /proc/version: the folder /proc cannot take a new file"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(readFile("/proc/version"), before);
}

TEST_F(CaptureOutputTest, AReplacedOutputKeepsItsPermissionBits) {
  const fs::path output = folder_ / "show.mp4";
  std::ofstream(output) << "old";
  // Mode 0640 differs from the 0644 a new file gets under the common umask of 022, so a
  // replacement with default permissions would be noticed.
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(output, mode);
  const CommandResult result = capture(kShort, output);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_NE(readFile(output), "old");
  EXPECT_EQ(fs::status(output).permissions(), mode);
}

struct LinkCase {
  const char* name;
  bool targetExists;
};

void PrintTo(const LinkCase& value, std::ostream* out) { *out << value.name; }

class CaptureThroughALink : public CaptureOutputTest, public testing::WithParamInterface<LinkCase> {};

// The link holds a relative path, which is resolved from the link's folder and not from the
// working directory. Comparing the stored text afterwards also catches a link that was made anew
// with an absolute path.
TEST_P(CaptureThroughALink, WritesTheTargetAndTheLinkStaysALink) {
  fs::create_directory(folder_ / "elsewhere");
  const fs::path target = folder_ / "elsewhere" / "real.mp4";
  // Without the old file the link dangles: its folder exists but the target does not, so the
  // capture has to create the file at the far end.
  if (GetParam().targetExists) std::ofstream(target) << "old";
  const fs::path link = folder_ / "link.mp4";
  fs::create_symlink("elsewhere/real.mp4", link);
  const CommandResult result = capture(kShort, link);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "elsewhere/real.mp4");
  EXPECT_EQ(probeStream(target, "v", "nb_read_frames")["nb_read_frames"], "10");
  EXPECT_FALSE(anyPartialFile());
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureThroughALink,
                         testing::Values(LinkCase{"ToAnOldFile", true}, LinkCase{"Dangling", false}),
                         [](const auto& info) { return std::string(info.param.name); });

/// What a hopeless output must give: exit 1, this part of the message, before any frame.
struct HopelessCase {
  const char* name;
  const char* message;
};

void PrintTo(const HopelessCase& value, std::ostream* out) { *out << value.name; }

// Builds the output that its case names and remembers in immutable_ whether a file flag has to be
// undone afterwards.
class HopelessOutput : public CaptureOutputTest, public testing::WithParamInterface<HopelessCase> {
 protected:
  // An immutable file cannot be deleted, not even by root, so the flag has to go before the
  // scratch directory is cleared. GoogleTest calls this after a failed or skipped test too.
  void TearDown() override {
    if (!immutable_.empty()) std::system(("chattr -i " + test::shellQuote(immutable_.string())).c_str());
  }

  /// Makes the case's output; "" when it cannot be made here, with the reason in `why`.
  fs::path makeOutput(std::string& why) {
    const std::string name = GetParam().name;
    if (name == "Directory") {
      fs::create_directory(folder_ / "folder.mp4");
      // The file inside lets the test see that the directory was neither emptied nor replaced.
      std::ofstream(folder_ / "folder.mp4" / "kept") << "kept";
      return folder_ / "folder.mp4";
    }
    if (name == "ImmutableFile") {
      immutable_ = folder_ / "kept.mp4";
      std::ofstream(immutable_) << "kept";
      if (std::system(("chattr +i " + test::shellQuote(immutable_.string()) + " 2>/dev/null").c_str()) != 0) {
        // Clearing the path keeps TearDown() from undoing a flag that was never set.
        immutable_.clear();
        why = "chattr +i is not permitted here (it needs CAP_LINUX_IMMUTABLE on ext4, xfs, btrfs or tmpfs)";
        return {};
      }
      return immutable_;
    }
    // Permission bits do not stop root, but sysfs takes no new file from anyone.
    if (!fs::is_directory("/sys/kernel")) why = "no sysfs here";
    return "/sys/kernel/morvek-capture-test.mp4";
  }

  fs::path immutable_;
};

TEST_P(HopelessOutput, FailsAtOnceBeforeAnyFrameAndLeavesWhatWasThere) {
  std::string why;
  const fs::path output = makeOutput(why);
  // The decision to skip rests on `why`, not on the returned path.
  if (!why.empty()) GTEST_SKIP() << why;
  const CommandResult result = capture({"--seconds", "3", "--fps", "10"}, output);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors.find("frames ("), std::string::npos) << "rendered before failing:\n" << result.errors;
  EXPECT_NE(result.errors.find("morvek-capture: cannot write " + output.string() + ": " + GetParam().message),
            std::string::npos)
      << result.errors;
  EXPECT_FALSE(anyPartialFile());
  // The directory and the immutable file must keep their contents. The sysfs path should be
  // neither, so nothing is left to compare there.
  if (fs::is_directory(output)) {
    EXPECT_EQ(readFile(output / "kept"), "kept");
  } else if (fs::is_regular_file(output)) {
    EXPECT_EQ(readFile(output), "kept");
  }
}

// The empty message of the last case leaves the system's reason open: the test then asks just for
// the "cannot write" prefix with the path.
INSTANTIATE_TEST_SUITE_P(Cases, HopelessOutput,
                         testing::Values(HopelessCase{"Directory", "it is a directory"},
                                         HopelessCase{"ImmutableFile", "it is immutable"},
                                         HopelessCase{"FolderThatTakesNoFile", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both input and output are bad here, so the error tells which was checked first. Had the music
// been read before the output was tried, the message would be about noise.mp3.
TEST_F(CaptureOutputTest, AHopelessOutputIsReportedBeforeTheMusicIsEvenRead) {
  std::ofstream(folder_ / "noise.mp3") << "this is a text file, not music\n";
  const CommandResult result = runCapture({"--seconds", "1", (folder_ / "noise.mp3").string(), "/sys/kernel/x.mp4"});
  if (!fs::is_directory("/sys/kernel")) GTEST_SKIP() << "no sysfs here";
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errors.find("cannot write /sys/kernel/x.mp4"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace morvek
