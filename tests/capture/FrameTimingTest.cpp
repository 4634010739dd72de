// Which sample each captured frame looks at, and how many frames a capture has.
#include <gtest/gtest.h>

#include "capture/FrameTiming.h"

namespace morvek {
namespace {

struct EndSampleCase {
  std::int64_t frame;
  FrameRate rate;
  std::int64_t sample;
};

class FrameEndSample : public testing::TestWithParam<EndSampleCase> {};

TEST_P(FrameEndSample, IsTheNearestSampleToTheFramesTime) {
  EXPECT_EQ(frameEndSample(GetParam().frame, GetParam().rate), GetParam().sample);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameEndSample,
                         testing::Values(EndSampleCase{0, {60, 1}, 0},          // the first frame hears silence
                                         EndSampleCase{1, {60, 1}, 735},        // 44100 / 60 exactly
                                         EndSampleCase{60, {60, 1}, 44100},     // one second
                                         EndSampleCase{7200, {60, 1}, 5292000}, // one cycle of the show
                                         EndSampleCase{1, {60000, 1001}, 736},  // 735.735 rounds up
                                         EndSampleCase{2, {60000, 1001}, 1471}, // 1471.47 rounds down
                                         EndSampleCase{60000, {60000, 1001}, 44144100},
                                         EndSampleCase{1, {88200, 1}, 1},      // exactly half a sample rounds up
                                         EndSampleCase{3, {88200, 1}, 2},      // 1.5 rounds up
                                         EndSampleCase{1, {7, 1}, 6300},
                                         // a day at the highest rate with a large denominator stays exact
                                         EndSampleCase{86400000, {1000000, 1001}, 3814050240}));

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
