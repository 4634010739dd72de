// Where the show's picture lies in frames of other sizes.
#include <gtest/gtest.h>

#include <string>

#include "frames/FramePlacement.h"

namespace morvek {
namespace {

// The area is written as x, y, width, height, in pixels of the frame.
struct PlacementCase {
  FrameSize frame;
  PictureArea area;
};

class ShowArea : public testing::TestWithParam<PlacementCase> {};

// The frame's tighter direction is filled and the other follows from 4:3. For 1280 x 720 the width
// is 720 * 4 / 3 = 960, and the 320 columns left over are split into bars of 160, which gives x =
// 160.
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

// `show` is the size the show is drawn at, and `area` is where it lands in the video.
struct FillCase {
  FrameSize video;
  FrameSize show;
  PictureArea area;
};

class FilledArea : public testing::TestWithParam<FillCase> {};

// The show keeps 768 rows and its width follows the video's shape: 1080 x 1920 gives 768 * 1080 /
// 1920 = 432. Widths come out even, 1365.3 as 1366 and 1228.8 as 1228. The area is the full video
// in each case, so there are no bars.
TEST_P(FilledArea, TakesTheVideosShapeAndCoversItWhole) {
  EXPECT_EQ(showFrameFor(GetParam().video, true), GetParam().show);
  EXPECT_EQ(showPlaceIn(GetParam().video, true), GetParam().area);
}

// The held cases would otherwise need widths outside the limits: 7680 x 640 asks for 768 * 12 =
// 9216 and gets 8192, while 16 x 8192 asks for 1.5 and gets 16.
INSTANTIATE_TEST_SUITE_P(Cases, FilledArea,
                         testing::Values(FillCase{{1920, 1080}, {1366, 768}, {0, 0, 1920, 1080}},
                                         FillCase{{3840, 2160}, {1366, 768}, {0, 0, 3840, 2160}},
                                         FillCase{{2560, 1440}, {1366, 768}, {0, 0, 2560, 1440}},
                                         FillCase{{1080, 1920}, {432, 768}, {0, 0, 1080, 1920}},
                                         FillCase{{1080, 1080}, {768, 768}, {0, 0, 1080, 1080}},
                                         FillCase{{1920, 1200}, {1228, 768}, {0, 0, 1920, 1200}},
                                         FillCase{{1024, 768}, {1024, 768}, {0, 0, 1024, 768}},
                                         FillCase{{16, 16}, {768, 768}, {0, 0, 16, 16}},
                                         // beyond the widest and narrowest frames: held there, stretched over all
                                         FillCase{{7680, 640}, {8192, 768}, {0, 0, 7680, 640}},
                                         FillCase{{8192, 16}, {8192, 768}, {0, 0, 8192, 16}},
                                         FillCase{{16, 8192}, {16, 768}, {0, 0, 16, 8192}}),
                         [](const auto& info) {
                           // GoogleTest accepts letters, digits and underscores in these names and
                           // needs them unique, so the sizes are joined by an x and no video size
                           // may appear twice in the table.
                           return std::to_string(info.param.video.width) + "x" + std::to_string(info.param.video.height);
                         });

TEST(ShowPlace, WithoutFillIsTheShowsAreaAsBefore) {
  // Without fill the video's shape must not change the size the show is drawn at, not even for an
  // upright or a tiny video. It only moves and scales the place, which must agree with
  // `showAreaIn`.
  for (const FrameSize video : {FrameSize{1920, 1080}, FrameSize{1366, 1024}, FrameSize{1080, 1920}, FrameSize{16, 16}}) {
    EXPECT_EQ(showFrameFor(video, false), kShowFrameSize);
    EXPECT_EQ(showPlaceIn(video, false), showAreaIn(video)) << video.width << "x" << video.height;
  }
}

}  // namespace
}  // namespace morvek
