// Grey frames as H.264 wants them: studio-range luma, flat chroma, strides respected.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/GreyToYuv.h"

namespace morvek {
namespace {

// Studio range puts black at 16 and white at 235, so the expected luma is 16 + 219 * grey / 255 to
// the nearest whole number: grey 128 gives 125.9, hence 126, and grey 1 gives 16.86, hence 17.
struct LumaCase {
  std::uint32_t grey;
  std::uint8_t luma;
};

class GreyLuma : public testing::TestWithParam<LumaCase> {};

TEST_P(GreyLuma, IsStudioRange) { EXPECT_EQ(lumaOfGrey(GetParam().grey), GetParam().luma); }

// 222 is the soft bar, 63 the brightest picture pixel at quarter brightness.
INSTANTIATE_TEST_SUITE_P(Cases, GreyLuma,
                         testing::Values(LumaCase{0, 16}, LumaCase{255, 235}, LumaCase{128, 126}, LumaCase{222, 207},
                                         LumaCase{63, 70}, LumaCase{1, 17}));

TEST(GreyToYuv, LumaNeverFallsAsGreyRises) {
  // Equal neighbours are allowed, because 256 greys share the 220 levels from 16 to 235 and some
  // must coincide.
  for (std::uint32_t grey = 1; grey < 256; ++grey) ASSERT_GE(lumaOfGrey(grey), lumaOfGrey(grey - 1)) << grey;
}

TEST(GreyToYuv, FillsEachPlaneWithinItsStrideAndLeavesThePaddingAlone) {
  constexpr int kWidth = 4;
  constexpr int kHeight = 2;
  constexpr std::uint8_t kUntouched = 0xEE;
  const std::vector<std::uint32_t> pixels = {0x000000, 0x010101, 0xFFFFFF, 0x808080,
                                             0xDEDEDE, 0x3F3F3F, 0x000000, 0xFFFFFF};
  // Halving both chroma dimensions leaves 2 x 1 samples for a 4 x 2 picture. Strides of 6 and 5
  // then give 2 and 3 padding bytes a row, and the filler 0xEE (238) lies above the highest luma,
  // so a stray write shows.
  std::vector<std::uint8_t> luma(2 * 6, kUntouched), blue(1 * 5, kUntouched), red(1 * 5, kUntouched);
  greyFrameToYuv420(pixels, kWidth, kHeight, YuvPlanes{luma.data(), 6, blue.data(), 5, red.data(), 5});
  EXPECT_EQ(luma, (std::vector<std::uint8_t>{16, 17, 235, 126, kUntouched, kUntouched,  //
                                             207, 70, 16, 235, kUntouched, kUntouched}));
  EXPECT_EQ(blue, (std::vector<std::uint8_t>{128, 128, kUntouched, kUntouched, kUntouched}));
  EXPECT_EQ(red, (std::vector<std::uint8_t>{128, 128, kUntouched, kUntouched, kUntouched}));
}

}  // namespace
}  // namespace morvek
