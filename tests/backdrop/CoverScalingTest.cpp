// A picture behind the band covers the frame: scaled to cover, centred, the rest cut off.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backdrop/CoverScaling.h"

namespace morvek {
namespace {

struct CropCase {
  int pictureWidth;
  int pictureHeight;
  int width;
  int height;
  CoverCrop crop;
};

class CoverCrops : public ::testing::TestWithParam<CropCase> {};

TEST_P(CoverCrops, TakeTheMiddleOfTheSideThatIsTooLong) {
  const CropCase& c = GetParam();
  const CoverCrop crop = coverCropFor(c.pictureWidth, c.pictureHeight, c.width, c.height);
  EXPECT_DOUBLE_EQ(crop.left, c.crop.left);
  EXPECT_DOUBLE_EQ(crop.top, c.crop.top);
  EXPECT_DOUBLE_EQ(crop.width, c.crop.width);
  EXPECT_DOUBLE_EQ(crop.height, c.crop.height);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoverCrops,
    ::testing::Values(CropCase{1000, 1000, 1920, 1080, {0, 218.75, 1000, 562.5}},  // a square cover in 16:9
                      CropCase{1000, 1000, 1080, 1920, {218.75, 0, 562.5, 1000}},  // and upright
                      CropCase{1920, 1080, 1024, 768, {240, 0, 1440, 1080}},      // 16:9 in 4:3
                      CropCase{640, 480, 1024, 768, {0, 0, 640, 480}},           // the frame's shape: all of it
                      CropCase{3, 1, 2, 2, {1, 0, 1, 1}}));

Picture halves(int width, int height, std::uint32_t left, std::uint32_t right) {
  Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels[static_cast<std::size_t>(y) * width + x] = x < width / 2 ? left : right;
  }
  return picture;
}

TEST(CoverScaling, AFlatPictureStaysFlatAtAnySize) {
  const Picture flat = halves(300, 200, 0x3366CC, 0x3366CC);
  for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{16, 16}, std::pair{432, 768}}) {
    const Picture scaled = coverScaled(flat, width, height);
    ASSERT_EQ(scaled.pixels.size(), static_cast<std::size_t>(width) * height);
    for (std::uint32_t pixel : scaled.pixels) ASSERT_EQ(pixel, 0x3366CCu) << width << "x" << height;
  }
}

TEST(CoverScaling, AWidePictureInATallFrameShowsItsMiddleOnly) {
  // Red, then blue from the middle: a tall frame sees the middle third, half of each.
  const Picture wide = halves(600, 200, 0xFF0000, 0x0000FF);
  const Picture scaled = coverScaled(wide, 20, 60);
  EXPECT_EQ(scaled.pixels[0], 0xFF0000u);
  EXPECT_EQ(scaled.pixels[19], 0x0000FFu);
  EXPECT_EQ(scaled.pixels[30 * 20 + 2], 0xFF0000u);
  EXPECT_EQ(scaled.pixels[30 * 20 + 17], 0x0000FFu);
  // A picture with its left third green never shows green once cut.
  Picture thirds = wide;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) thirds.pixels[static_cast<std::size_t>(y) * 600 + x] = 0x00FF00;
  }
  for (std::uint32_t pixel : coverScaled(thirds, 20, 60).pixels) EXPECT_EQ(pixel >> 8 & 0xFF, 0u);
}

TEST(CoverScaling, APictureAtTheFramesOwnSizeIsUnchanged) {
  Picture picture{4, 2, {0x000000, 0x102030, 0xFFFFFF, 0x808080, 0x010203, 0xFEFDFC, 0x7F7F7F, 0x00FF00}};
  EXPECT_EQ(coverScaled(picture, 4, 2).pixels, picture.pixels);
}

}  // namespace
}  // namespace morvek
