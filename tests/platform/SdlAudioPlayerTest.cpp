// The SDL audio player on SDL's dummy driver: what it captures while it plays, muted or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ShowProcess.h"
#include "platform/SdlAudioPlayer.h"
#include "platform/SdlServices.h"

namespace morvek {
namespace {

using namespace std::chrono_literals;

// Plays through SDL with the driver chosen by an environment variable, so no sound card is needed.
// A known tone must come back at its bin and level, a missing file must leave the caller's buffer
// alone, and an unknown driver must cost a single line on standard error. In each test the SDL
// library object outlives the player that uses it.
class SdlAudioPlayerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  SdlLibrary sdl;
};

TEST_P(SdlAudioPlayerTest, CapturesTheToneThatPlaysWhetherMutedOrNot) {
  const bool muted = GetParam();
  // 2153.3 Hz is bin 100 exactly; amplitude 0.5 reads about 0.25 through the Hann window.
  const std::filesystem::path tone = e2e::makeMp3("synth 10 sine 2153.32 vol 0.5");
  SdlAudioPlayer player;
  ASSERT_TRUE(player.isExpectedEngine());
  player.initialise();
  player.openStream(tone.string());
  if (muted) player.mute();
  player.startOutput();
  player.playLooped();
  // At 21.53 Hz a bin the window spans about 46 ms, so 800 ms leaves room for start-up while the
  // 10 s tone still plays.
  std::this_thread::sleep_for(800ms);

  SpectrumBuffer spectrum{};
  ASSERT_TRUE(player.captureSpectrum(spectrum));
  EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 100);
  // Both runs must land within 0.22 to 0.28, so a mute that scaled the captured samples down would
  // fail here.
  EXPECT_NEAR(spectrum[100], 0.25f, 0.03f);
  player.stop();
  player.free();
}

INSTANTIATE_TEST_SUITE_P(Mute, SdlAudioPlayerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "muted" : "audible"; });

TEST(SdlAudioPlayer, CaptureFailsAndKeepsTheBufferWithoutMusic) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  SdlAudioPlayer player;
  player.initialise();
  player.openStream((dir.path() / "missing.mp3").string());
  player.playLooped();
  SpectrumBuffer spectrum;
  // A non-zero fill tells an untouched buffer from a cleared one; 0.5 is exact in binary, so ==
  // can be used.
  spectrum.fill(0.5f);
  EXPECT_FALSE(player.captureSpectrum(spectrum));
  EXPECT_TRUE(std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == 0.5f; }));
}

TEST(SdlAudioPlayer, WithoutADeviceSaysWhyOnceHoweverManyCallsFail) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  SdlAudioPlayer player;
  ::testing::internal::CaptureStderr();
  player.initialise();
  // A second try, so that a message per attempt would show as an extra line.
  player.initialise();
  player.openStream((dir.path() / "missing.mp3").string());
  player.startOutput();
  player.playLooped();
  SpectrumBuffer spectrum{};
  EXPECT_FALSE(player.captureSpectrum(spectrum));
  player.stop();
  // Comes before the captured text is read, so anything printed here counts too.
  player.free();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(said.starts_with("morvek: no sound: ")) << said;
  EXPECT_NE(said.find("no-such-driver"), std::string::npos) << "SDL's reason names the driver: " << said;
}

}  // namespace
}  // namespace morvek
