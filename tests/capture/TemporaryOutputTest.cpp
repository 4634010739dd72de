// The output appears under its name only when complete.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "capture/TemporaryOutput.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Each test works in a folder named after itself, so tests running side by side do not meet, and
// filesInDirectory can tell whether a temporary file was left behind.
class TemporaryOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("morvek-temporary-output-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed may have left files here, and they would upset the counts.
    fs::remove_all(directory_);
    // The name of a parameterised test contains a slash, as in "Name/0", so the path can be two
    // levels deep and both must be made.
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Hidden files count too, so a forgotten temporary file raises the number although its name
  // starts with a dot.
  std::size_t filesInDirectory() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()));
  }

  fs::path directory_;
};

TEST_F(TemporaryOutputTest, TemporaryFileIsHiddenBesideTheOutput) {
  const TemporaryOutput output(directory_ / "show.mp4");
  EXPECT_EQ(output.temporaryPath().parent_path(), directory_);
  EXPECT_TRUE(output.temporaryPath().filename().string().starts_with(".show.mp4."));
}

TEST_F(TemporaryOutputTest, CommitMovesTheFileToItsNameReplacingAnOldOne) {
  write(directory_ / "show.mp4", "old");
  {
    // The inner scope ends the object's life before the checks, so they see what is left after
    // both commit and the destructor.
    TemporaryOutput output(directory_ / "show.mp4");
    write(output.temporaryPath(), "new");
    output.commit();
  }
  EXPECT_EQ(read(directory_ / "show.mp4"), "new");
  EXPECT_EQ(filesInDirectory(), 1u);
}

TEST_F(TemporaryOutputTest, WithoutCommitNothingIsLeftAndAnOldOutputStays) {
  write(directory_ / "show.mp4", "old");
  {
    TemporaryOutput output(directory_ / "show.mp4");
    // Leaving the scope without commit stands for a capture that failed halfway: the destructor
    // has to remove the temporary file and leave the old output alone.
    write(output.temporaryPath(), "half");
  }
  EXPECT_EQ(read(directory_ / "show.mp4"), "old");
  EXPECT_EQ(filesInDirectory(), 1u);
}

TEST_F(TemporaryOutputTest, CommitAfterTheFileVanishedThrows) {
  TemporaryOutput output(directory_ / "show.mp4");
  // With the file gone there is nothing to move into place, and commit must report that instead of
  // passing for a success.
  fs::remove(output.temporaryPath());
  EXPECT_THROW(output.commit(), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(directory_ / "show.mp4"));
}

TEST_F(TemporaryOutputTest, TheFileIsMadeAtOnceSoAFolderThatTakesNoneIsKnownBeforeTheWork) {
  const TemporaryOutput output(directory_ / "show.mp4");
  EXPECT_TRUE(fs::is_regular_file(output.temporaryPath()));
  // The exception comes from the constructor itself, before a single byte is written.
  EXPECT_THROW(TemporaryOutput(directory_ / "absent" / "show.mp4"), fs::filesystem_error);
}

class LongOutputName : public TemporaryOutputTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(LongOutputName, FitsItsTemporaryNameWhereverTheNameItselfFits) {
  // The parameter is the length of the whole name, and ".mp4" takes four of it: 5 gives "n.mp4",
  // and 255 gives 251 letters and the ending. The parameter must therefore be at least 4, or the
  // unsigned subtraction wraps.
  const fs::path finalPath = directory_ / (std::string(GetParam() - 4, 'n') + ".mp4");
  {
    TemporaryOutput output(finalPath);
    EXPECT_LE(output.temporaryPath().filename().string().size(), 255u);  // NAME_MAX of the test's file system
    write(output.temporaryPath(), "new");
    output.commit();
  }
  EXPECT_EQ(read(finalPath), "new");
  EXPECT_EQ(filesInDirectory(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongOutputName, testing::Values(5, 200, 240, 250, 255));

struct TemporaryNameCase {
  const char* finalName;
  long processId;
  std::size_t longestName;
  const char* temporaryName;
};

class TemporaryName : public testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TemporaryName, IsHiddenAndShortenedOnlyAsFarAsNeeded) {
  EXPECT_EQ(temporaryNameFor(GetParam().finalName, GetParam().processId, GetParam().longestName),
            GetParam().temporaryName);
}

// ".show.mp4.42.partial" is 20 characters long, so it fits a limit of 20 whole, and a limit of 19
// costs the output's name its last letter. Only that name is shortened: at a limit of 5 it is used
// up, and the result keeps its 12 characters although they exceed the limit.
INSTANTIATE_TEST_SUITE_P(Cases, TemporaryName,
                         testing::Values(TemporaryNameCase{"show.mp4", 42, 255, ".show.mp4.42.partial"},
                                         TemporaryNameCase{"show.mp4", 42, 20, ".show.mp4.42.partial"},
                                         TemporaryNameCase{"show.mp4", 42, 19, ".show.mp.42.partial"},
                                         TemporaryNameCase{"show.mp4", 42, 5, "..42.partial"}));

struct ModeCase {
  const char* name;
  fs::perms mode;
};

class ReplacedOutput : public TemporaryOutputTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ReplacedOutput, PassesItsPermissionBitsOnToTheNewFile) {
  const fs::path finalPath = directory_ / "show.mp4";
  // The text is written before the mode is set, because ReadOnlyForAll would keep an ordinary user
  // from writing it afterwards. For the same reason the temporary file must still take "new"
  // before commit, whatever mode the old file has.
  write(finalPath, "old");
  fs::permissions(finalPath, GetParam().mode);
  {
    TemporaryOutput output(finalPath);
    write(output.temporaryPath(), "new");
    output.commit();
  }
  EXPECT_EQ(read(finalPath), "new");
  EXPECT_EQ(fs::status(finalPath).permissions(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReplacedOutput,
    testing::Values(ModeCase{"OwnerOnly", fs::perms::owner_read | fs::perms::owner_write},
                    ModeCase{"GroupReads", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
                    ModeCase{"ReadOnlyForAll", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
                    ModeCase{"Executable", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemporaryOutputTest, ANewOutputGetsTheModeTheUmaskAllows) {
  // umask can only be read by setting it, so it is set to 0 and the next line puts the old value
  // back. It belongs to the whole process.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  {
    TemporaryOutput output(directory_ / "show.mp4");
    output.commit();
  }
  // With a umask of 022, for example, the new file must have mode 0644.
  EXPECT_EQ(static_cast<mode_t>(fs::status(directory_ / "show.mp4").permissions()), 0666 & ~mask);
}

}  // namespace
}  // namespace morvek
