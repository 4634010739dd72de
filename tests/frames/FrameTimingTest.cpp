// Which sound each captured frame is seen with and looks at, and how many frames a capture has.
#include <gtest/gtest.h>

#include <cstdint>

#include "frames/FrameTiming.h"

namespace morvek {
namespace {

struct StartSampleCase {
  std::int64_t frame;
  FrameRate rate;
  std::int64_t sample;
};

class FrameStartSample : public testing::TestWithParam<StartSampleCase> {};

TEST_P(FrameStartSample, IsTheNearestSampleToTheFramesTime) {
  EXPECT_EQ(frameStartSample(GetParam().frame, GetParam().rate), GetParam().sample);
}

// The same table places the window: kFftSize / 2 = 1024 frames before the sample heard.
TEST_P(FrameStartSample, IsTheCentreOfTheFramesAnalysisWindow) {
  EXPECT_EQ(frameWindowStart(GetParam().frame, GetParam().rate), GetParam().sample - 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameStartSample,
                         testing::Values(StartSampleCase{0, {60, 1}, 0},        // the first frame's window is half silence
                                         StartSampleCase{1, {60, 1}, 735},        // 44100 / 60 exactly
                                         StartSampleCase{60, {60, 1}, 44100},     // one second
                                         StartSampleCase{7200, {60, 1}, 5292000}, // one cycle of the show
                                         StartSampleCase{1, {60000, 1001}, 736},  // 735.735 rounds up
                                         StartSampleCase{2, {60000, 1001}, 1471}, // 1471.47 rounds down
                                         StartSampleCase{60000, {60000, 1001}, 44144100},
                                         StartSampleCase{1, {88200, 1}, 1},      // exactly half a sample rounds up
                                         StartSampleCase{3, {88200, 1}, 2},      // 1.5 rounds up
                                         StartSampleCase{1, {7, 1}, 6300},
                                         // a day at the highest rate with a large denominator stays exact
                                         StartSampleCase{86400000, {1000000, 1001}, 3814050240}));

struct CountCase {
  double seconds;
  FrameRate rate;
  std::int64_t frames;
};

class FrameCount : public testing::TestWithParam<CountCase> {};

TEST_P(FrameCount, IsTheLengthInWholeFrames) {
  EXPECT_EQ(frameCountFor(GetParam().seconds, GetParam().rate), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameCount,
                         testing::Values(CountCase{120.0, {60, 1}, 7200}, CountCase{120.0, {60000, 1001}, 7193},
                                         CountCase{2.5, {10, 1}, 25}, CountCase{0.04, {10, 1}, 0},
                                         CountCase{0.05, {10, 1}, 1}));

}  // namespace
}  // namespace morvek
