// What an output name leads to: links followed, devices written into, hopeless outputs refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture/CaptureError.h"
#include "capture/OutputTarget.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder of its own to fill with files, links and device nodes, and clears
// it away afterwards, even when the test fails or is skipped.
class OutputTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvek-output-target-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string itself, so the pattern must be writable, and
    // only after the call does it name the folder.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    // An immutable file would keep the folder; take the attribute away first.
    if (!immutable_.empty()) std::system(("chattr -i '" + immutable_.string() + "' 2>/dev/null").c_str());
    fs::remove_all(directory_);
  }

  /// The message findOutputTarget refuses `name` with, or "" when it accepts it.
  static std::string refusal(const fs::path& name) {
    // Only a CaptureError counts as a refusal; an exception of another type leaves this function
    // and fails the test.
    try {
      findOutputTarget(name.string());
    } catch (const CaptureError& error) {
      return error.what();
    }
    return {};
  }

  fs::path directory_;
  fs::path immutable_;
};

TEST_F(OutputTargetTest, ANewFileOrAnOldOneIsReplacedWhereItIs) {
  // The unnamed stream is destroyed at the end of the statement, so the text is in the file before
  // findOutputTarget looks at it.
  std::ofstream(directory_ / "old.mp4") << "old";
  for (const char* name : {"new.mp4", "old.mp4"}) {
    const OutputTarget target = findOutputTarget((directory_ / name).string());
    EXPECT_EQ(target.path, directory_ / name);
    EXPECT_FALSE(target.intoDevice) << name;
  }
}

TEST_F(OutputTargetTest, ALinkLeadsToItsTargetThroughAChainAndWhenItDangles) {
  fs::create_directory(directory_ / "elsewhere");
  std::ofstream(directory_ / "elsewhere" / "real.mp4") << "old";
  // A relative link is resolved from the folder that holds it, not from the working directory. The
  // second link is absolute, so the chain mixes both kinds.
  fs::create_symlink("elsewhere/real.mp4", directory_ / "first.mp4");
  fs::create_symlink(directory_ / "first.mp4", directory_ / "second.mp4");
  fs::create_symlink("elsewhere/absent.mp4", directory_ / "dangling.mp4");
  // Both sides are made canonical because the temporary folder may itself be reached through
  // links, which would make equal files differ in spelling.
  EXPECT_EQ(fs::canonical(findOutputTarget((directory_ / "second.mp4").string()).path),
            fs::canonical(directory_ / "elsewhere" / "real.mp4"));
  // fs::canonical throws for a path that does not exist, so the dangling target is compared by its
  // spelling alone.
  EXPECT_EQ(findOutputTarget((directory_ / "dangling.mp4").string()).path.lexically_normal(),
            (directory_ / "elsewhere" / "absent.mp4").lexically_normal());
}

TEST_F(OutputTargetTest, ALoopOfLinksIsRefused) {
  // A link can be made before its target exists, so the two can point at each other.
  fs::create_symlink("b.mp4", directory_ / "a.mp4");
  fs::create_symlink("a.mp4", directory_ / "b.mp4");
  EXPECT_NE(refusal(directory_ / "a.mp4").find(std::strerror(ELOOP)), std::string::npos);
}

TEST_F(OutputTargetTest, ADirectoryIsRefusedAndSaysSo) {
  fs::create_directory(directory_ / "folder.mp4");
  EXPECT_EQ(refusal(directory_ / "folder.mp4"), "cannot write " + (directory_ / "folder.mp4").string() +
                                                   ": it is a directory");
}

TEST_F(OutputTargetTest, AnImmutableFileIsRefused) {
  // Remembered before chattr runs, so TearDown can lift the attribute however the test ends. It is
  // cleared again when chattr fails, since there is then nothing to lift.
  immutable_ = directory_ / "kept.mp4";
  std::ofstream(immutable_) << "old";
  if (std::system(("chattr +i '" + immutable_.string() + "' 2>/dev/null").c_str()) != 0) {
    immutable_.clear();
    GTEST_SKIP() << "chattr +i is not permitted here (needs CAP_LINUX_IMMUTABLE and ext4, xfs, btrfs or tmpfs)";
  }
  EXPECT_NE(refusal(immutable_).find("immutable"), std::string::npos);
}

TEST_F(OutputTargetTest, ADeviceOrAFifoIsWrittenIntoNotReplaced) {
  // No process reads from this pipe, and a blocking open for writing would wait for a reader, so
  // findOutputTarget has to give its answer without one. Making a pipe needs no privilege, so this
  // half is checked even where mknod leads to the skip below.
  ASSERT_EQ(::mkfifo((directory_ / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(findOutputTarget((directory_ / "pipe").string()).intoDevice);
  if (::mknod((directory_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
  }
  const OutputTarget target = findOutputTarget((directory_ / "null").string());
  EXPECT_TRUE(target.intoDevice);
  EXPECT_EQ(target.path, directory_ / "null");
}

TEST_F(OutputTargetTest, ABlockDeviceIsRefusedForAVideoWouldOverwriteTheDisk) {
  // Making a device node usually takes privileges that a test run lacks, so a failure here skips
  // the test instead of failing it.
  if (::mknod((directory_ / "disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0) {
    GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
  }
  EXPECT_NE(refusal(directory_ / "disk").find("it is a block device"), std::string::npos);
}

}  // namespace
}  // namespace morvek
