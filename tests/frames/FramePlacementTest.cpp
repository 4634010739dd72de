// Where the show's picture lies in frames of other sizes.
#include <gtest/gtest.h>

#include "frames/FramePlacement.h"

namespace morvek {
namespace {

struct PlacementCase {
  FrameSize frame;
  PictureArea area;
};

class ShowArea : public testing::TestWithParam<PlacementCase> {};

TEST_P(ShowArea, FillsOneDirectionKeepsTheAspectAndIsCentred) {
  EXPECT_EQ(showAreaIn(GetParam().frame), GetParam().area);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowArea,
                         testing::Values(PlacementCase{{1024, 768}, {0, 0, 1024, 768}},
                                         PlacementCase{{2048, 1536}, {0, 0, 2048, 1536}},
                                         PlacementCase{{1280, 720}, {160, 0, 960, 720}},
                                         PlacementCase{{1920, 1080}, {240, 0, 1440, 1080}},
                                         PlacementCase{{3840, 2160}, {480, 0, 2880, 2160}},
                                         PlacementCase{{800, 1000}, {0, 200, 800, 600}},
                                         // 1000 * 4 / 3 = 1333.3: the width is rounded down to even
                                         PlacementCase{{1920, 1000}, {294, 0, 1332, 1000}},
                                         // 102 * 3 / 4 = 76.5; the bars may differ by a row
                                         PlacementCase{{102, 100}, {0, 12, 102, 76}},
                                         PlacementCase{{16, 16}, {0, 2, 16, 12}}));

}  // namespace
}  // namespace morvek
