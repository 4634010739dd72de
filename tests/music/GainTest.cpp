// The gain reaches the desktop show: quiet noise, far from the band at the show's own scale,
// lights it when the show is told to see it louder.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ShowRun.h"

namespace morvek::e2e {
namespace {

constexpr int kDarkLooks = 13;  //!< 2.4 s from the window on: past the time the music takes to reach the frames
constexpr auto kBetweenLooks = std::chrono::milliseconds(200);

struct GainCase {
  const char* name;
  std::vector<std::string> arguments;
  bool band;  //!< whether the frames show the noise band
};

void PrintTo(const GainCase& c, std::ostream* out) { *out << c.name; }

// White noise at 0.02 has an RMS near 0.012, which the loudness bins read as about 0.003: a
// third of the loud threshold. 64 times that is well past it.
const GainCase kCases[] = {
    {"WithoutGainQuietNoiseStaysOffTheBand", {}, false},
    {"FixedGainLightsTheBand", {"--gain", "64"}, true},
    {"AutomaticGainLightsTheBand", {"--gain=auto"}, true},
};

class GainTest : public ShowRunTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(GainTest, QuietNoiseShowsTheBandOnlyWithAGain) {
  std::filesystem::copy_file(makeMp3("synth 30 whitenoise vol 0.02"), musicPath());
  ShowProcess show(dir.path(), environment, showBinary(), GetParam().arguments);
  const std::string window = startShow(show);
  if (GetParam().band) {
    expectFrame(Frame::kNoiseBand);
  } else {
    // Several looks, so that a frame not yet drawn cannot pass for a dark one.
    for (int look = 0; look < kDarkLooks; ++look) {
      EXPECT_FALSE(showsFrame(takeScreenshot(), Frame::kNoiseBand)) << "look " << look;
      std::this_thread::sleep_for(kBetweenLooks);
    }
  }
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, GainTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GainCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morvek::e2e
