// The frame's shape: the width that a screen or video asks for, and the band's rows at any width.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/FrameGeometry.h"
#include "effect/FramePlan.h"

namespace morvek {
namespace {

struct ShapeCase {
  std::int64_t width;
  std::int64_t height;
  std::int32_t frameWidth;
};

class FillWidth : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FillWidth, IsTheTargetsShapeAt768RowsRoundedToEven) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(fillWidthFor(c.width, c.height), c.frameWidth) << c.width << "x" << c.height;
  EXPECT_EQ(fillWidthFor(c.width, c.height) % 2, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FillWidth,
    ::testing::Values(ShapeCase{16, 9, 1366}, ShapeCase{1920, 1080, 1366}, ShapeCase{3840, 2160, 1366},
                      ShapeCase{1280, 720, 1366}, ShapeCase{16, 10, 1228}, ShapeCase{1920, 1200, 1228},
                      ShapeCase{9, 16, 432}, ShapeCase{1080, 1920, 432}, ShapeCase{1, 1, 768},
                      ShapeCase{1080, 1080, 768}, ShapeCase{4, 3, 1024}, ShapeCase{1024, 768, 1024},
                      ShapeCase{21, 9, 1792}, ShapeCase{390, 844, 354},
                      // 768 * 3 / 2 = 1152 exactly; 768 * 1365 / 768 = 1365, odd: the half rounds up
                      ShapeCase{3, 2, 1152}, ShapeCase{1365, 768, 1366},
                      // extreme shapes are held at the narrowest and widest frames
                      ShapeCase{16, 8192, 16}, ShapeCase{8192, 16, 8192}, ShapeCase{8192, 700, 8192}));

TEST(FrameGeometry, BandRowsAreTodaysAtAnyWidth) {
  // The plans know only the height: a frame of any width has the same rows.
  EXPECT_EQ(loudBandRows(kFrameHeight), (BandRows{202, 536}));
  EXPECT_EQ(softBarRows(kFrameHeight), (BandRows{339, 399}));
  EXPECT_EQ(silentRows(kFrameHeight), (BandRows{384, 384}));
  const FramePlan loud = loudPlan(kFrameHeight, 0.5f, FramePlan{});
  EXPECT_EQ(loud.bandStart, 202);
  EXPECT_EQ(loud.bandEnd, 536);
  const FramePlan soft = softPlan(kFrameHeight, kSoftGrey);
  EXPECT_EQ(soft.bandStart, 339);
  EXPECT_EQ(soft.bandEnd, 399);
}

}  // namespace
}  // namespace morvek
