// The flash limit held to the plain measure: hostile music, rendered frames, every region and second counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "effect/FlashLimiter.h"
#include "effect/FlashMeasure.h"
#include "effect/FramePainter.h"
#include "effect/NoiseEffect.h"
#include "picture/FramedPicture.h"
#include "picture/PictureBuffer.h"

namespace morvek {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr std::int64_t kFps = 60;

/// What the music asks of one frame: a loudness sum and bin 250.
struct Sound {
  double loudness = 0.0;
  float softBin = 0.0f;
};
constexpr Sound kLoud{2.0, 0.0f};
constexpr Sound kSoft{0.0, 0.01f};
constexpr Sound kSilent{};

using Music = std::function<Sound(int frame)>;

/// The frame's width at each frame: a window whose shape may change as the show goes on.
using Widths = std::function<std::int32_t(int frame)>;
Widths fixedWidth(std::int32_t width) {
  return [=](int) { return width; };
}

/// Renders `frames` frames of `music`, `widths(frame)` wide, with or without the limit, and hands
/// each to `look`.
void play(const Music& music, int frames, bool painMode, bool limit,
          const std::function<void(const std::vector<std::uint32_t>&, const FramePlan&)>& look,
          const Widths& widths = fixedWidth(kWidth)) {
  auto spectrum = std::make_unique<SpectrumBuffer>();
  auto picture = std::make_unique<PictureBuffer>();
  for (std::size_t i = 0; i < picture->size(); ++i) picture->at(i) = static_cast<std::uint32_t>((i / 1024 + i % 1024) % 256);
  std::int32_t width = widths(0);
  std::vector<std::uint32_t> framed = framedPicture(*picture, width);
  NoiseEffect effect;
  effect.init(width, kHeight, painMode, spectrum->data(), framed.data());
  if (limit) effect.limitFlashes(kFps);
  std::vector<std::uint32_t> pixels;
  for (int frame = 0; frame < frames; ++frame) {
    if (widths(frame) != width) {
      width = widths(frame);
      framed = framedPicture(*picture, width);
      effect.setWidth(width, framed.data());
    }
    pixels.resize(static_cast<std::size_t>(width) * kHeight);
    const Sound sound = music(frame);
    spectrum->fill(0.0f);
    for (int bin : kLoudnessBins) (*spectrum)[bin] = static_cast<float>(sound.loudness / 10.0);
    (*spectrum)[kSoftBin] = sound.softBin;
    effect.render(pixels.data());
    look(pixels, effect.plan());
  }
}

/// The plain measure over the frames. Its regions are a sixth of each frame, so a region of a
/// frame of another width is the same part of the window the frames are stretched over.
FlashReport measured(const Music& music, int frames, bool painMode, bool limit,
                     const Widths& widths = fixedWidth(kWidth)) {
  FlashMeasure measure(FlashRegions{kWidth, kHeight}, kFps);
  play(
      music, frames, painMode, limit,
      [&](const std::vector<std::uint32_t>& pixels, const FramePlan&) {
        const auto width = static_cast<std::int32_t>(pixels.size() / kHeight);
        measure.addRegions(regionLuminance(pixels, FlashRegions{width, kHeight}));
      },
      widths);
  return measure.report();
}

/// `first` for `run` frames, then `second` for `run`, over and over.
Music alternate(Sound first, Sound second, int run) {
  return [=](int frame) { return (frame / run) % 2 == 0 ? first : second; };
}

Sound loudAt(double level) { return Sound{level, 0.0f}; }

/// Every frame something else: a state and a level at random, in runs of 1 to `longestRun` frames.
Music randomMusic(std::uint32_t seed, int longestRun) {
  auto random = std::make_shared<std::mt19937>(seed);
  auto current = std::make_shared<Sound>();
  auto left = std::make_shared<int>(0);
  return [=](int) {
    if (*left == 0) {
      std::uniform_int_distribution<int> state(0, 3), run(1, longestRun);
      std::uniform_real_distribution<double> level(0.011, 1.2);
      const int pick = state(*random);
      *current = pick == 0 ? kSilent : pick == 1 ? kSoft : loudAt(level(*random));
      *left = run(*random);
    }
    --*left;
    return *current;
  };
}

struct HostileCase {
  std::string name;
  std::function<Music()> music;
  bool painMode;
  Widths widths = fixedWidth(kWidth);
};

/// A window dragged from one shape to another and back: a new width every few frames.
Widths resizedWindow() {
  return [](int frame) {
    constexpr std::int32_t kShapes[] = {1024, 1366, 1366, 432, 768, 1228, 8192, 16, 1023};
    return kShapes[(frame / 7) % std::size(kShapes)];
  };
}

class FlashLimit : public ::testing::TestWithParam<HostileCase> {};

TEST_P(FlashLimit, KeepsEveryRegionWithinTheLimitByThePlainMeasure) {
  const HostileCase& c = GetParam();
  constexpr int kFrames = 120;
  ASSERT_FALSE(measured(c.music(), kFrames, c.painMode, false, c.widths).withinLimit()) << "the music is not hostile";
  const FlashReport report = measured(c.music(), kFrames, c.painMode, true, c.widths);
  EXPECT_LE(report.worstWindow, kFlashLimit);
  EXPECT_EQ(report.secondsOver, 0);
}

INSTANTIATE_TEST_SUITE_P(
    FlashLimiter, FlashLimit,
    ::testing::Values(
        HostileCase{"LoudAndSilentEveryFrame", [] { return alternate(kLoud, kSilent, 1); }, false},
        HostileCase{"LoudAndSilentAt6Hz", [] { return alternate(kLoud, kSilent, 5); }, false},
        HostileCase{"LoudAndSoftAt6Hz", [] { return alternate(kLoud, kSoft, 5); }, false},
        HostileCase{"BarAndBlackAt10Hz", [] { return alternate(kSoft, kSilent, 3); }, false},
        HostileCase{"FullAndHalfLevel", [] { return alternate(loudAt(1.0), loudAt(0.6), 3); }, false},
        HostileCase{"LevelsNearTheSwing", [] { return alternate(loudAt(1.0), loudAt(0.8), 2); }, false},
        HostileCase{"RandomEveryFrame", [] { return randomMusic(1, 1); }, false},
        HostileCase{"RandomRuns", [] { return randomMusic(2, 8); }, false},
        HostileCase{"PictureAndBandAt6Hz", [] { return alternate(kLoud, kSoft, 5); }, true},
        HostileCase{"PictureModeRandomRuns", [] { return randomMusic(3, 6); }, true},
        // The frames of today's screens: 16:9, and 9:16 where a region holds the fewest pixels.
        HostileCase{"WideRandomEveryFrame", [] { return randomMusic(4, 1); }, false, fixedWidth(1366)},
        HostileCase{"WideLoudAndSoftAt6Hz", [] { return alternate(kLoud, kSoft, 5); }, false, fixedWidth(1366)},
        HostileCase{"WidePictureModeRandomRuns", [] { return randomMusic(5, 6); }, true, fixedWidth(1366)},
        HostileCase{"TallRandomRuns", [] { return randomMusic(6, 8); }, false, fixedWidth(432)},
        HostileCase{"TallPictureAndBandAt6Hz", [] { return alternate(kLoud, kSoft, 5); }, true, fixedWidth(432)},
        // The narrowest frame: a region is 2 columns, whose noise alone could flash.
        HostileCase{"NarrowestRandomEveryFrame", [] { return randomMusic(9, 1); }, false, fixedWidth(16)},
        HostileCase{"NarrowestLoudAndSilentAt6Hz", [] { return alternate(kLoud, kSilent, 5); }, false, fixedWidth(16)},
        HostileCase{"NarrowestPictureModeRandomRuns", [] { return randomMusic(10, 4); }, true, fixedWidth(17)},
        HostileCase{"ResizedWindowRandomEveryFrame", [] { return randomMusic(7, 1); }, false, resizedWindow()},
        HostileCase{"ResizedWindowPictureMode", [] { return randomMusic(8, 4); }, true, resizedWindow()}),
    [](const auto& info) { return info.param.name; });

TEST(FlashLimiter, ABeatWithinTheLimitPassesUntouched) {
  // Two beats a second at full level: four swings a second, each painted as asked.
  const Music beat = alternate(kLoud, kSilent, 15);
  const auto fingerprints = [&](bool limit) {
    std::vector<std::size_t> result;
    play(beat, 120, false, limit, [&](const std::vector<std::uint32_t>& pixels, const FramePlan&) {
      result.push_back(std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size() * sizeof(pixels[0]))));
    });
    return result;
  };
  EXPECT_EQ(fingerprints(true), fingerprints(false));
}

TEST(FlashLimiter, HeldBackBeatStaysLitInItsLoudFrames) {
  // Six beats a second: the limit holds some swings back, and what it holds is light, not dark.
  const Music beat = alternate(kLoud, kSilent, 5);
  int loudFrames = 0;
  int litLoudFrames = 0;
  int frame = 0;
  play(beat, 180, false, true, [&](const std::vector<std::uint32_t>&, const FramePlan& plan) {
    if (beat(frame++).loudness > 0.0) {
      ++loudFrames;
      if (plan.state == FrameState::LOUD && plan.level >= 0.5f) ++litLoudFrames;
    }
  });
  EXPECT_EQ(litLoudFrames, loudFrames);
}

TEST(FlashLimiter, LouderMusicNeverGetsADimmerBand) {
  // The same rhythm at two loudnesses: frame by frame, the louder one's band is never darker.
  const auto levels = [](double loudness) {
    std::vector<float> result;
    play(alternate(loudAt(loudness), kSilent, 4), 120, false, true,
         [&](const std::vector<std::uint32_t>&, const FramePlan& plan) { result.push_back(plan.level); });
    return result;
  };
  const std::vector<float> quiet = levels(0.7);
  const std::vector<float> loud = levels(1.0);
  for (std::size_t frame = 0; frame < loud.size(); ++frame) EXPECT_GE(loud[frame], quiet[frame]) << frame;
}

class NoiseLight : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(NoiseLight, StraysFromItsTableByLessThanTheMargin) {
  // Region by region, the painted band's mean luminance against the table's, over many noise states.
  const std::int32_t width = GetParam();
  const FlashRegions regions{width, kHeight};
  const FramePlan band = loudPlan(kHeight, 1.0f, FramePlan{});
  double worst = 0.0;
  NoiseGenerator generator;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * kHeight);
  for (int step = 255; step >= 60; step -= 3) {
    FramePlan plan = band;
    plan.level = flashLevel(step);
    paintFrameReference(PaintJob{pixels.data(), width, kHeight, false, nullptr, plan}, generator);
    const auto light = regionLuminance(pixels, regions);
    for (int row = 0; row < FlashRegions::kAcross; ++row) {
      const std::int32_t top = regions.top(row);
      const std::int32_t overlap = std::max(0, std::min(top + 128, band.bandEnd) - std::max(top, band.bandStart));
      const double expected = overlap / 128.0 * noiseBandLuminance()[step];
      for (int column = 0; column < FlashRegions::kAcross; ++column) {
        worst = std::max(worst, std::abs(light[column + row * FlashRegions::kAcross] - expected));
      }
    }
  }
  EXPECT_LT(worst, kNoiseLightMargin * 2 / 3) << worst;
}

// The show's own frame, 16:9, and 9:16, whose regions hold the fewest pixels of today's shapes.
INSTANTIATE_TEST_SUITE_P(FlashLimiter, NoiseLight, ::testing::Values(1024, 1366, 432));

}  // namespace
}  // namespace morvek
