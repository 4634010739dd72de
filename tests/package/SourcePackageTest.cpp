// What tools/build-debian-packages.sh (make package) packs: a committed tree, never the work
// tree's edits, new files or build folders, and one line on standard error when the work tree
// differs from it; or, asked for WORKTREE, the tracked files with their edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::shellQuote;
using test::TempDir;

/// A clone of the source tree's committed state with an edit, a deleted file, a new file and a
/// build folder of the kind `BUILD_DIR=pkgout` left in it.
class SourcePackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const test::CommandResult clone = runCommand("git clone --quiet --shared " + shellQuote(MORVEK_SOURCE_DIR) + " " +
                                                 shellQuote(checkout.string()));
    ASSERT_EQ(clone.exitCode, 0) << clone.errors;
    committedControl = readFile(checkout / "debian/control");
  }

  void dirty() {
    std::ofstream(checkout / "debian/control", std::ios::app) << "X-Edited: yes\n";
    fs::remove(checkout / "LICENSE");
    std::ofstream(checkout / "notes.txt") << "a note\n";
    fs::create_directories(checkout / "pkgout/CMakeFiles");
    std::ofstream(checkout / "pkgout/CMakeCache.txt") << "CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/morvek\n";
  }

  /// Runs the script with --unpack-only; the tree it would build is then `tree()`.
  test::CommandResult unpack(const std::string& revision) {
    return runCommand(shellQuote(sourceFile("tools/build-debian-packages.sh").string()) + " --unpack-only " +
                      shellQuote(checkout.string()) + " " + revision + " " + shellQuote(out.path()));
  }

  fs::path tree() const { return out / (std::string("morvek-") + kProjectVersion); }

  TempDir scratch;
  fs::path checkout = scratch / "morvek";
  TempDir out;
  std::string committedControl;
};

TEST_F(SourcePackageTest, CleanCheckoutPacksItsCommitSilently) {
  const test::CommandResult run = unpack("HEAD");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(readFile(tree() / "debian/control"), committedControl);
  EXPECT_TRUE(fs::is_regular_file(tree() / "LICENSE"));
  EXPECT_FALSE(fs::exists(tree() / ".git"));
}

TEST_F(SourcePackageTest, DirtyCheckoutPacksTheCommitAndNamesWhatDiffersInOneLine) {
  dirty();
  const test::CommandResult run = unpack("HEAD");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  for (const char* named : {"debian/control", "LICENSE", "notes.txt", "pkgout/"}) {
    EXPECT_NE(run.errors.find(named), std::string::npos) << named << " is not named in: " << run.errors;
  }
  EXPECT_EQ(readFile(tree() / "debian/control"), committedControl);
  EXPECT_TRUE(fs::is_regular_file(tree() / "LICENSE"));
  EXPECT_FALSE(fs::exists(tree() / "notes.txt"));
  EXPECT_FALSE(fs::exists(tree() / "pkgout"));
}

TEST_F(SourcePackageTest, WorkTreePacksTrackedEditsAndNothingUntracked) {
  dirty();
  const test::CommandResult run = unpack("WORKTREE");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(readFile(tree() / "debian/control"), committedControl + "X-Edited: yes\n");
  EXPECT_FALSE(fs::exists(tree() / "LICENSE"));
  EXPECT_FALSE(fs::exists(tree() / "notes.txt"));
  EXPECT_FALSE(fs::exists(tree() / "pkgout"));
}

TEST_F(SourcePackageTest, RevisionThatIsNoCommitIsRefusedInOneLine) {
  const test::CommandResult run = unpack("no-such-branch");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  EXPECT_FALSE(fs::exists(tree()));
}

}  // namespace
}  // namespace morvek::package
