// The real show on a private X server: what appears on screen for loud, soft and missing music, and how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Desktop.h"
#include "ShowProcess.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kBarGrey = 0x00DEDEDE;

class ShowTest : public ::testing::Test {
 protected:
  void useMusic(const std::string& soxSynth) {
    std::filesystem::copy_file(makeMp3(soxSynth), dir.path() / kMusicFileName);
  }

  /// Starts the show and waits for its window; the music needs a moment to reach the picture.
  std::string startShow(ShowProcess& show) {
    const std::optional<std::string> window = waitForShow(15s);
    if (!window) ADD_FAILURE() << "no window titled morvek; stderr: " << show.standardError();
    std::this_thread::sleep_for(1500ms);
    // SDL may replace its first window when it sets up rendering: ask again.
    const std::vector<std::string> now = windowsNamed("morvek");
    return now.empty() ? window.value_or("") : now.front();
  }

  void endWithEscape(ShowProcess& show, const std::string& window) {
    pressKeys(window, {"Escape"});
    EXPECT_EQ(show.waitForExit(10s), 0) << show.standardError();
  }

  Screenshot screenshotOnFailure(const Screenshot& shot) {
    if (HasFailure()) {
      const std::string path = (std::filesystem::temp_directory_path() /
                                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"))
                                   .string();
      shot.save(path);
      ADD_FAILURE() << "screenshot saved to " << path;
    }
    return shot;
  }

  XvfbServer server{1024, 768};
  TempDir dir;
  std::map<std::string, std::string> environment{{"SDL_AUDIODRIVER", "dummy"}};
};

TEST_F(ShowTest, LoudMusicShowsNoiseOnRows202To535AndBlackElsewhere) {
  useMusic("synth 30 whitenoise vol 0.8");
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  const Screenshot shot = takeScreenshot();

  EXPECT_TRUE(shot.rowsAre(0, 201, kBlack));
  EXPECT_TRUE(shot.rowsAre(536, 767, kBlack));
  std::size_t lit = 0;
  bool grey = true;
  for (int y = 202; y <= 535; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t pixel = shot.at(x, y);
      lit += pixel != kBlack;
      grey = grey && pixel == (pixel & 0xFF) * 0x010101u;
    }
  }
  EXPECT_TRUE(grey);
  EXPECT_GT(lit, 334u * 1024u / 2) << "the band should be mostly lit noise";
  screenshotOnFailure(shot);
  endWithEscape(show, window);
}

TEST_F(ShowTest, QuietToneNear5400HzShowsTheGreyBarOnRows339To398) {
  useMusic("synth 30 sine 5383 vol 0.02");
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  const Screenshot shot = takeScreenshot();

  EXPECT_TRUE(shot.rowsAre(0, 338, kBlack));
  EXPECT_TRUE(shot.rowsAre(339, 398, kBarGrey));
  EXPECT_TRUE(shot.rowsAre(399, 767, kBlack));
  screenshotOnFailure(shot);
  endWithEscape(show, window);
}

TEST_F(ShowTest, MissingMusicShowsBlackFramesUntilEscape) {
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  const Screenshot shot = takeScreenshot();
  EXPECT_TRUE(shot.rowsAre(0, 767, kBlack));
  screenshotOnFailure(shot);
  endWithEscape(show, window);
}

TEST_F(ShowTest, OtherKeysAreIgnoredAndEscapeEndsWithNothingLeftRunning) {
  useMusic("synth 30 whitenoise vol 0.8");
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);

  pressKeys(window, {"a", "space", "Return", "F1", "shift+Tab"});
  EXPECT_EQ(show.waitForExit(1s), std::nullopt) << "a key other than Escape ended the show";

  endWithEscape(show, window);
  EXPECT_TRUE(windowsNamed("morvek").empty());
  // Nothing of the show's process group is left behind.
  EXPECT_NE(runCommand("pgrep -g " + std::to_string(show.pid())).exitCode, 0);
}

}  // namespace
}  // namespace morvek::e2e
