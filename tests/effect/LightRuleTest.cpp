// The rule every layer follows: a pixel of grey g is white light of opacity g / 255.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effect/LightRule.h"

namespace morvek {
namespace {

/// The rule as written, in real numbers, rounded to the nearest level.
std::uint32_t plainLightOver(std::uint32_t grey, std::uint32_t below) {
  const double opacity = grey / 255.0;
  return static_cast<std::uint32_t>(std::lround(below * (1.0 - opacity) + 255.0 * opacity));
}

TEST(LightRule, EveryGreyOverEveryLevelIsTheRuleRoundedToTheNearest) {
  for (std::uint32_t grey = 0; grey < 256; ++grey) {
    for (std::uint32_t below = 0; below < 256; ++below) {
      ASSERT_EQ(lightOver(grey, below), plainLightOver(grey, below)) << "grey " << grey << " over " << below;
    }
  }
}

struct LightCase {
  std::uint32_t grey;
  std::uint32_t below;
  std::uint32_t seen;
};

class LightOverCases : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightOverCases, GivesTheLevelSeen) {
  const LightCase& c = GetParam();
  EXPECT_EQ(lightOver(c.grey, c.below), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LightOverCases,
    ::testing::Values(LightCase{0, 0, 0}, LightCase{0, 200, 200},  // black is fully transparent
                      LightCase{255, 0, 255}, LightCase{255, 17, 255},  // white is fully opaque
                      LightCase{128, 0, 128}, LightCase{60, 0, 60},     // over black: the show's own grey
                      LightCase{100, 255, 255},                          // over white: white
                      // 200 * 155 / 255 + 100 = 221.57: up; 10 * 254 / 255 + 1 = 10.96: up; 50 * 191/255 + 64 = 101.45: down
                      LightCase{100, 200, 222}, LightCase{1, 10, 11}, LightCase{64, 50, 101}));

TEST(LightRule, AlphaIsTheGreyItself) {
  for (std::uint32_t grey = 0; grey < 256; ++grey) EXPECT_EQ(alphaOfGrey(grey), grey);
}

TEST(LightRule, AFrameOverBlackIsTheFrameAndOverAPictureLightsEachChannel) {
  const std::vector<std::uint32_t> show{0x000000, 0x404040, 0xFFFFFF, 0x808080};
  const std::vector<std::uint32_t> black(show.size(), 0);
  std::vector<std::uint32_t> out(show.size());
  lightFrameOver(show, black, out);
  EXPECT_EQ(out, show);

  const std::vector<std::uint32_t> picture{0x3366CC, 0x3366CC, 0x3366CC, 0xFF0000};
  lightFrameOver(show, picture, out);
  const std::vector<std::uint32_t> expected{
      0x3366CC,
      lightOver(0x40, 0x33) * 0x10000u | lightOver(0x40, 0x66) * 0x100u | lightOver(0x40, 0xCC),
      0xFFFFFF,
      0xFF8080};
  EXPECT_EQ(out, expected);

  // The same frame as one level a byte, written over the picture in place.
  const std::vector<std::uint8_t> levels{0x00, 0x40, 0xFF, 0x80};
  std::vector<std::uint32_t> inPlace = picture;
  lightLevelsOver(levels, inPlace, inPlace);
  EXPECT_EQ(inPlace, expected);
}

}  // namespace
}  // namespace morvek
