// The real show on a private X server: what appears on screen for loud, soft and missing music, and how it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Desktop.h"
#include "ShowProcess.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

class ShowTest : public ShowRunTest {
 protected:
  void useMusic(const std::string& soxSynth) { std::filesystem::copy_file(makeMp3(soxSynth), musicPath()); }
};

struct MusicCase {
  const char* name;
  const char* soxSynth;  // empty: no music file at all
  Frame expected;
};

class ShowFrameTest : public ShowTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(ShowFrameTest, SteadyMusicShowsItsFrame) {
  const MusicCase& c = GetParam();
  if (*c.soxSynth != '\0') useMusic(c.soxSynth);
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  expectFrame(c.expected);
  endWithEscape(show, window);
}

INSTANTIATE_TEST_SUITE_P(
    Music, ShowFrameTest,
    ::testing::Values(
        // Noise on rows 202..535, black elsewhere.
        MusicCase{"loud_noise_lights_the_band", "synth 30 whitenoise vol 0.8", Frame::kNoiseBand},
        // Grey 222 on rows 339..398, black elsewhere.
        MusicCase{"quiet_tone_near_5400_hz_shows_the_bar", "synth 30 sine 5383 vol 0.02", Frame::kGreyBar},
        MusicCase{"missing_music_is_black", "", Frame::kBlack}),
    [](const auto& info) { return std::string(info.param.name); });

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
