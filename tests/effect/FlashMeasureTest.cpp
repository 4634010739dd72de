// The measure of large-area flashes against its plain cases: square waves, jitter, bright swings and a bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "effect/FlashMeasure.h"
#include "effect/FramePainter.h"

namespace morvek {
namespace {

constexpr std::int64_t kFps = 60;

/// The measure over `frames` frames of a given size, each frame's pixels made by `paint`.
FlashMeasure measureOf(std::int32_t width, std::int32_t height, int frames,
                       const std::function<void(int, std::vector<std::uint32_t>&)>& paint) {
  FlashMeasure measure(FlashRegions{width, height}, kFps);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int frame = 0; frame < frames; ++frame) {
    paint(frame, pixels);
    measure.addFrame(pixels);
  }
  return measure;
}

/// A whole frame as a square wave of `hertz` periods a second between two greys, starting dark.
FlashMeasure squareWave(int hertz, std::uint32_t dark, std::uint32_t light, int frames = 3 * kFps) {
  return measureOf(96, 72, frames, [&](int frame, std::vector<std::uint32_t>& pixels) {
    const bool lit = (frame * 2 * hertz / kFps) % 2 == 1;
    std::fill(pixels.begin(), pixels.end(), greyPixel(lit ? light : dark));
  });
}

/// The grey whose relative luminance is nearest `luminance`.
std::uint32_t greyOf(double luminance) {
  std::uint32_t best = 0;
  for (std::uint32_t v = 0; v < 256; ++v) {
    if (std::abs(greyLuminance()[v] - luminance) < std::abs(greyLuminance()[best] - luminance)) best = v;
  }
  return best;
}

TEST(FlashMeasure, RelativeLuminanceFollowsTheWcagFormula) {
  EXPECT_DOUBLE_EQ(relativeLuminance(0x000000), 0.0);
  EXPECT_DOUBLE_EQ(relativeLuminance(0xFFFFFF), 1.0);
  EXPECT_DOUBLE_EQ(relativeLuminance(0xFF0000), 0.2126);
  EXPECT_DOUBLE_EQ(relativeLuminance(0x00FF00), 0.7152);
  EXPECT_DOUBLE_EQ(relativeLuminance(0x0000FF), 0.0722);
  EXPECT_DOUBLE_EQ(linearChannel(10), 10.0 / 255.0 / 12.92);           // below 0.04045: linear
  EXPECT_NEAR(linearChannel(222), 0.7304607, 1e-7);                     // the bar's grey
  EXPECT_DOUBLE_EQ(greyLuminance()[128], relativeLuminance(greyPixel(128)));
}

TEST(FlashMeasure, RegionsAreASixthPlacedEveryHalfRegion) {
  const FlashRegions regions{1024, 768};
  EXPECT_EQ(regions.regionWidth(), 170);
  EXPECT_EQ(regions.regionHeight(), 128);
  EXPECT_EQ(regions.left(10) + regions.regionWidth(), 1020);
  EXPECT_EQ(regions.top(10) + regions.regionHeight(), 768);
}

struct WaveCase {
  const char* name;
  int hertz;
  std::uint32_t dark;
  std::uint32_t light;
  int worst;
};

class SquareWave : public ::testing::TestWithParam<WaveCase> {};

TEST_P(SquareWave, CountsItsTransitionsPerSecond) {
  const WaveCase& c = GetParam();
  const FlashMeasure measure = squareWave(c.hertz, c.dark, c.light);
  const FlashReport report = measure.report();
  EXPECT_EQ(report.worstWindow, c.worst);
  EXPECT_EQ(report.withinLimit(), c.worst <= kFlashLimit);
  EXPECT_EQ(report.seconds, 3);
  for (int worst : measure.worstPerRegion()) EXPECT_EQ(worst, c.worst);  // the whole frame flashes alike
}

INSTANTIATE_TEST_SUITE_P(
    FlashMeasure, SquareWave,
    ::testing::Values(WaveCase{"TwoHertzPasses", 2, 0, 255, 4}, WaveCase{"ThreeHertzIsTheLimit", 3, 0, 255, 6},
                      WaveCase{"FourHertzFails", 4, 0, 255, 8},
                      WaveCase{"JitterOf005IsNone", 10, greyOf(0.30), greyOf(0.35), 0},
                      WaveCase{"SwingsBetween085And1AreNone", 10, greyOf(0.85), 255, 0},
                      WaveCase{"DarkerSideJustBelow08Counts", 10, greyOf(0.78), 255, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashMeasure, FourHertzIsOverTheLimitEverySecond) {
  const FlashReport report = squareWave(4, 0, 255).report();
  EXPECT_EQ(report.secondsOver, 3);
  EXPECT_EQ(squareWave(2, 0, 255).report().secondsOver, 0);
}

TEST(FlashMeasure, OneStepUpIsOneTransitionDatedWhereItArrives) {
  TransitionFinder finder;
  for (int frame = 0; frame < 10; ++frame) finder.add(frame, frame < 4 ? 0.0 : 0.5);
  EXPECT_EQ(finder.transitions(), std::vector<std::int64_t>{4});
}

TEST(FlashMeasure, SlowRiseIsOneTransitionDatedAtItsTop) {
  // 0.04 a frame up to 0.6, then down again: jitter-sized steps make one swing each way.
  TransitionFinder finder;
  std::vector<double> series;
  for (int i = 0; i <= 15; ++i) series.push_back(0.04 * i);
  for (int i = 14; i >= 0; --i) series.push_back(0.04 * i);
  for (std::size_t frame = 0; frame < series.size(); ++frame) finder.add(static_cast<std::int64_t>(frame), series[frame]);
  EXPECT_EQ(finder.transitions(), (std::vector<std::int64_t>{15, 30}));
}

TEST(FlashMeasure, JitterNeitherSplitsASwingNorCounts) {
  // Up to 0.5 with a dip of 0.09 on the way: still one swing up, then one down.
  TransitionFinder finder;
  const std::vector<double> series = {0.0, 0.3, 0.21, 0.5, 0.45, 0.5, 0.0};
  for (std::size_t frame = 0; frame < series.size(); ++frame) finder.add(static_cast<std::int64_t>(frame), series[frame]);
  EXPECT_EQ(finder.transitions(), (std::vector<std::int64_t>{3, 6}));
}

TEST(FlashMeasure, WindowHoldsFpsConsecutiveFrames) {
  const std::vector<std::int64_t> dates = {0, 10, 20, 30, 40, 50, 59, 70};
  EXPECT_EQ(mostInAnyWindow(dates, 60), 7);   // 0..59
  EXPECT_EQ(mostInAnyWindow(dates, 59), 6);
}

TEST(FlashMeasure, BarFlashingAt5HzCountsOnlyInTheRegionsItFillsEnough) {
  // The show's soft bar, rows 339..398 at grey 222, on and off at 5 Hz.
  const FlashMeasure measure = measureOf(1024, 768, 2 * kFps, [](int frame, std::vector<std::uint32_t>& pixels) {
    std::fill(pixels.begin(), pixels.end(), 0u);
    if ((frame / 6) % 2 == 1) std::fill(pixels.begin() + 339 * 1024, pixels.begin() + 399 * 1024, greyPixel(222));
  });
  const std::array<int, FlashRegions::kCount> worst = measure.worstPerRegion();
  for (int row = 0; row < FlashRegions::kAcross; ++row) {
    // Region rows 4 (256..383) and 5 (320..447) hold 45 and 60 of the bar's rows, a light of 0.26
    // and 0.34; row 6 (384..511) holds 15, 0.09: short of a swing.
    const int expected = row == 4 || row == 5 ? 10 : 0;
    for (int column = 0; column < FlashRegions::kAcross; ++column) {
      EXPECT_EQ(worst[column + row * FlashRegions::kAcross], expected) << "region row " << row;
    }
  }
  EXPECT_FALSE(measure.report().withinLimit());
}

}  // namespace
}  // namespace morvek
