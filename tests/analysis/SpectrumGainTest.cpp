// The gain on the spectrum: what it accepts, that a fixed gain is the same sound made louder, and the automatic rule's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "analysis/SpectrumGain.h"
#include "effect/FramePlan.h"
#include "effect/NoiseEffect.h"

namespace morvek {
namespace {

struct GainText {
  const char* text;
  std::optional<GainSetting> expected;
};

TEST(SpectrumGain, ParsesAutoAndDecimalsWithinTheRangeOnly) {
  const GainText cases[] = {
      {"auto", GainSetting{true, 1.0f}}, {"8", GainSetting{false, 8.0f}},  {"0.25", GainSetting{false, 0.25f}},
      {"64", GainSetting{false, 64.0f}}, {"2.75", GainSetting{false, 2.75f}}, {"1", GainSetting{false, 1.0f}},
      {"0", std::nullopt},    {"-1", std::nullopt},  {"65", std::nullopt},   {"abc", std::nullopt},
      {"nan", std::nullopt},  {"", std::nullopt},    {"inf", std::nullopt},  {"0.24", std::nullopt},
      {"64.01", std::nullopt}, {"8x", std::nullopt}, {" 8", std::nullopt},   {"Auto", std::nullopt},
  };
  for (const GainText& c : cases) EXPECT_EQ(parseGain(c.text), c.expected) << "'" << c.text << "'";
}

std::vector<float> sineOnBins(double amplitude) {
  // Stereo, a tone on two of the loudness bins and one on the soft bin.
  std::vector<float> stereo(2 * kFftSize);
  for (std::size_t i = 0; i < kFftSize; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kFftSize);
    const auto value = static_cast<float>(amplitude * (std::sin(100 * t) + 0.5 * std::sin(270 * t) +
                                                       0.25 * std::sin(kSoftBin * t)));
    stereo[2 * i] = stereo[2 * i + 1] = value;
  }
  return stereo;
}

std::vector<std::uint32_t> renderOne(const SpectrumBuffer& spectrum) {
  static const std::vector<std::uint32_t> picture(1024 * 768, 200);
  NoiseEffect effect;
  effect.init(1024, 768, false, spectrum.data(), picture.data());
  std::vector<std::uint32_t> pixels(1024 * 768);
  effect.render(pixels.data());
  return pixels;
}

class FixedGainTest : public ::testing::TestWithParam<float> {};

TEST_P(FixedGainTest, FrameEqualsTheFrameOfTheSoundMadeThatMuchLouder) {
  // Powers of two scale every step of the analysis exactly, so the frames must be equal to the bit.
  const float gain = GetParam();
  for (const double amplitude : {1e-4, 1e-3, 1e-2}) {
    FrequencyAnalyzer analyzer;
    SpectrumBuffer quiet;
    SpectrumBuffer loud;
    analyzer.analyzeStereo(std::span<const float, 2 * kFftSize>(sineOnBins(amplitude)), quiet);
    analyzer.analyzeStereo(std::span<const float, 2 * kFftSize>(sineOnBins(amplitude * gain)), loud);
    SpectrumGain(GainSetting{false, gain}).apply(quiet, 0.0);
    EXPECT_EQ(quiet, loud) << "amplitude " << amplitude;
    EXPECT_EQ(renderOne(quiet), renderOne(loud)) << "amplitude " << amplitude;
  }
}

TEST_P(FixedGainTest, LoudAndSoftEdgesStayStrict) {
  const float gain = GetParam();
  const FramePlan none;
  // Exactly at the float threshold after the gain: neither loud nor soft; one step above: loud, soft.
  const float loudEdge = static_cast<float>(kLoudThreshold);  // just below the double threshold
  const float softEdge = kSoftThreshold;
  struct Edge {
    float bin10;
    float bin250;
    FrameState expected;
  };
  const Edge edges[] = {
      {loudEdge, 0.0f, FrameState::SILENT},
      {std::nextafter(loudEdge, 1.0f), 0.0f, FrameState::LOUD},
      {0.0f, softEdge, FrameState::SILENT},
      {0.0f, std::nextafter(softEdge, 1.0f), FrameState::SOFT},
  };
  for (const Edge& edge : edges) {
    SpectrumBuffer spectrum{};
    spectrum[10] = edge.bin10 / gain;
    spectrum[kSoftBin] = edge.bin250 / gain;
    SpectrumGain(GainSetting{false, gain}).apply(spectrum, 0.0);
    EXPECT_EQ(planFrame(spectrum, 768, none).state, edge.expected) << edge.bin10 << " " << edge.bin250;
  }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FixedGainTest, ::testing::Values(0.25f, 0.5f, 2.0f, 8.0f, 64.0f));

/// Feeds the automatic gain a steady loudness sum (on bin 10) for `seconds` at 60 captures a
/// second and returns the levels the effect would see, as the sum after the gain.
std::vector<double> feed(SpectrumGain& gain, double loudness, double seconds, bool first = false) {
  std::vector<double> levels;
  const int captures = static_cast<int>(std::lround(seconds * 60.0));
  for (int i = 0; i < captures; ++i) {
    SpectrumBuffer spectrum{};
    spectrum[10] = static_cast<float>(loudness);
    gain.apply(spectrum, first && i == 0 ? 0.0 : 1.0 / 60.0);
    levels.push_back(loudnessSum(spectrum));
  }
  return levels;
}

TEST(AutomaticGain, StartsAtItsStartingFactorAndKeepsSilenceBlack) {
  SpectrumGain gain(GainSetting{true, 1.0f});
  EXPECT_EQ(gain.factor(), SpectrumGain::kAutoStart);
  for (double level : feed(gain, 0.0, 20.0, true)) EXPECT_EQ(level, 0.0);
  EXPECT_EQ(gain.factor(), SpectrumGain::kAutoStart) << "silence says nothing about the music";
}

TEST(AutomaticGain, FaintHissNeverBecomesLoudEvenAfterQuietMusic) {
  // A background hiss of white noise some 70 dB below full scale sums to about 7.6e-5 on the
  // loudness bins. Music so quiet that the factor reaches its upper limit comes first.
  SpectrumGain gain(GainSetting{true, 1.0f});
  feed(gain, 0.002, 10.0, true);
  EXPECT_EQ(gain.factor(), kMaxGain);
  for (double level : feed(gain, 7.6e-5, 30.0)) EXPECT_LE(level, kLoudThreshold);
  EXPECT_LE(gain.factor(), kMaxGain);
}

TEST(AutomaticGain, SteadyMusicSettlesAtTheRunningTarget) {
  SpectrumGain gain(GainSetting{true, 1.0f});
  const std::vector<double> levels = feed(gain, 0.02, 10.0, true);
  EXPECT_NEAR(levels.back(), SpectrumGain::kRunningTarget, 1e-4);
  for (double level : levels) EXPECT_LE(level, SpectrumGain::kPeakCeiling + 1e-4);
}

TEST(AutomaticGain, MusicAlternatingWithRestsIsJudgedByItsSoundAlone) {
  // Half a second of sound, half a second of silence: the rests must not push the factor up
  // until the sound hits the ceiling.
  SpectrumGain gain(GainSetting{true, 1.0f});
  std::vector<double> sounding;
  for (int beat = 0; beat < 20; ++beat) {
    const std::vector<double> levels = feed(gain, 0.02, 0.5, beat == 0);
    sounding.insert(sounding.end(), levels.begin(), levels.end());
    feed(gain, 0.0, 0.5);
  }
  EXPECT_NEAR(sounding.back(), SpectrumGain::kRunningTarget, 1e-3);
}

TEST(AutomaticGain, StepUpComesUnderTheCeilingInItsOwnFrame) {
  SpectrumGain gain(GainSetting{true, 1.0f});
  feed(gain, 0.02, 10.0, true);
  const std::vector<double> after = feed(gain, 0.2, 10.0);
  EXPECT_NEAR(after.front(), SpectrumGain::kPeakCeiling, 1e-4);
  for (double level : after) EXPECT_LE(level, SpectrumGain::kPeakCeiling + 1e-4);
  EXPECT_NEAR(after.back(), SpectrumGain::kRunningTarget, 1e-3);
}

TEST(AutomaticGain, StepDownBrightensAgainWithinThreeSeconds) {
  SpectrumGain gain(GainSetting{true, 1.0f});
  feed(gain, 0.2, 10.0, true);
  const std::vector<double> after = feed(gain, 0.02, 10.0);
  // Ten times quieter: dark at first, not at once back to the target.
  EXPECT_LT(after.front(), 0.1);
  EXPECT_LT(after[29], 0.4);
  // Three seconds on the band is plainly lit again: a mean grey of 50 out of 255 needs a level
  // of about 0.4, since the noise averages 127 at level 1.
  EXPECT_GE(after[3 * 60 - 1], 50.0 / 127.0);
  EXPECT_NEAR(after.back(), SpectrumGain::kRunningTarget, 1e-3);
}

TEST(AutomaticGain, VeryLoudMusicIsHeldAtTheLowerLimit) {
  SpectrumGain gain(GainSetting{true, 1.0f});
  const std::vector<double> levels = feed(gain, 40.0, 2.0, true);
  EXPECT_EQ(gain.factor(), kMinGain);
  EXPECT_DOUBLE_EQ(levels.back(), 10.0);
}

TEST(AutomaticGain, LongStallReleasesNoMoreThanAQuarterSecond) {
  SpectrumGain stalled(GainSetting{true, 1.0f});
  SpectrumGain steady(GainSetting{true, 1.0f});
  feed(stalled, 0.2, 1.0, true);
  feed(steady, 0.2, 1.0, true);
  SpectrumBuffer a{};
  SpectrumBuffer b{};
  a[10] = b[10] = 0.02f;
  stalled.apply(a, 30.0);
  steady.apply(b, SpectrumGain::kLongestStep);
  EXPECT_EQ(stalled.factor(), steady.factor());
}

}  // namespace
}  // namespace morvek
