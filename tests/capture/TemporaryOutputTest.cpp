// The output appears under its name only when complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "capture/TemporaryOutput.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

class TemporaryOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("morvek-temporary-output-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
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
    write(output.temporaryPath(), "half");
  }
  EXPECT_EQ(read(directory_ / "show.mp4"), "old");
  EXPECT_EQ(filesInDirectory(), 1u);
}

TEST_F(TemporaryOutputTest, CommitWithoutAFileThrows) {
  TemporaryOutput output(directory_ / "show.mp4");
  EXPECT_THROW(output.commit(), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(directory_ / "show.mp4"));
}

}  // namespace
}  // namespace morvek
