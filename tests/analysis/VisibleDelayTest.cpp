// The running estimate of how long a capture takes to reach the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/VisibleDelay.h"

namespace morvek {
namespace {

/// Captures at 1 s steps, each shown the given number of microseconds later.
void showFrames(VisibleDelay& delay, const std::vector<std::uint64_t>& delays) {
  // Captures lie 1 s apart, more than the longest delay used here (250 ms), so a frame is shown
  // before the next capture is made.
  std::uint64_t captured = 1000000;
  for (std::uint64_t micros : delays) {
    delay.captured(captured);
    delay.shown(captured + micros);
    captured += 1000000;
  }
}

std::vector<std::uint64_t> repeated(std::uint64_t micros, std::size_t times) { return std::vector(times, micros); }

std::vector<std::uint64_t> joined(std::vector<std::uint64_t> first, const std::vector<std::uint64_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct DelayCase {
  const char* name;
  std::vector<std::uint64_t> delays;
  std::uint64_t expected;
};

void PrintTo(const DelayCase& c, std::ostream* out) { *out << c.name; }

class VisibleDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(VisibleDelayTest, IsTheMedianOfTheRecentFramesStartingFromOneFrameAt60Hz) {
  VisibleDelay delay;
  showFrames(delay, GetParam().delays);
  EXPECT_EQ(delay.micros(), GetParam().expected);
}

// The expected values fit a window of 15 delays that starts out full of 16667: 8 frames at 30000
// against 7 starting values move the median to 30000, while 7 against 8 leave it at 16667.
INSTANTIATE_TEST_SUITE_P(
    Frames, VisibleDelayTest,
    ::testing::Values(DelayCase{"before_any_frame_one_frame_at_60Hz", {}, 16667},
                      DelayCase{"steady_frames", repeated(5000, 15), 5000},
                      DelayCase{"one_slow_frame_changes_nothing", joined(repeated(5000, 14), {80000}), 5000},
                      DelayCase{"a_lasting_change_takes_over_within_half_the_frames", repeated(30000, 8), 30000},
                      DelayCase{"fewer_frames_than_half_do_not", repeated(30000, 7), 16667},
                      DelayCase{"only_the_recent_frames_count", joined(repeated(5000, 15), repeated(9000, 15)), 9000},
                      DelayCase{"a_frame_longer_than_100ms_counts_as_100ms", repeated(250000, 15), 100000}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

// The last capture is at 8000000, so a repeat shown at 100000000 would measure 92 s and count as
// 100 ms; fifteen of them would push out the 5000s. The unchanged median shows that a capture is
// measured at most once.
TEST(VisibleDelay, AFrameShownWithoutANewCaptureMeasuresNothing) {
  VisibleDelay delay;
  showFrames(delay, repeated(5000, 8));
  for (int frame = 0; frame < 15; ++frame) delay.shown(100000000);
  EXPECT_EQ(delay.micros(), 5000u);
}

// The screen time lies 1 s before the capture and both are unsigned, so a plain subtraction would
// wrap to a huge number and count as 100 ms. Eight such frames are enough to move the median.
TEST(VisibleDelay, AClockThatStepsBackCountsAsNoDelay) {
  VisibleDelay delay;
  for (int frame = 0; frame < 8; ++frame) {
    delay.captured(2000000);
    delay.shown(1000000);
  }
  EXPECT_EQ(delay.micros(), 0u);
}

}  // namespace
}  // namespace morvek
