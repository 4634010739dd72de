// The spectrum analysis: scale, bin placement and the stereo mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "analysis/FrequencyAnalyzer.h"

namespace morvek {
namespace {

// Checks the analyzer with signals whose spectrum can be worked out by hand. The sine made here
// runs through `bin` cycles in one window, so a whole number puts it exactly on that bin and a
// fraction between two. The tests then read the spectrum by bin index, while the stereo mix is
// checked on its own, without a transform.
std::array<float, kFftSize> sineOnBin(double bin, double amplitude) {
  std::array<float, kFftSize> samples;
  for (std::size_t i = 0; i < kFftSize; ++i) {
    samples[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(i) /
                                                         static_cast<double>(kFftSize)));
  }
  return samples;
}

class SineBinTest : public ::testing::TestWithParam<int> {};

TEST_P(SineBinTest, SinePeaksInItsBinAtHalfItsAmplitude) {
  const int bin = GetParam();
  FrequencyAnalyzer analyzer;
  SpectrumBuffer spectrum;
  analyzer.analyze(sineOnBin(bin, 0.8), spectrum);
  const auto peak = std::max_element(spectrum.begin(), spectrum.end());
  EXPECT_EQ(peak - spectrum.begin(), bin);
  EXPECT_NEAR(*peak, 0.4f, 0.004f);  // the Hann window halves a centred sine
  // A Hann window spreads a sine centred on a bin only to the bins next to it, so three bins away
  // just rounding is left. Every tested bin must be at least 3 for the lower index to exist.
  EXPECT_LT(spectrum[bin + 3], 1e-4f);
  EXPECT_LT(spectrum[bin - 3], 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Bins, SineBinTest, ::testing::Values(10, 250, 400, 1000));

TEST(FrequencyAnalyzer, SilenceGivesZeros) {
  FrequencyAnalyzer analyzer;
  SpectrumBuffer spectrum;
  // Filled with ones first, so the test passes only if the analysis overwrites every bin.
  spectrum.fill(1.0f);
  analyzer.analyze(std::array<float, kFftSize>{}, spectrum);
  EXPECT_TRUE(std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == 0.0f; }));
}

TEST(FrequencyAnalyzer, QuietToneAt5383HzReadsAsTheSoftBin) {
  // A 0.02 sine at 5383 Hz, as the demo track's soft passages play it.
  FrequencyAnalyzer analyzer;
  SpectrumBuffer spectrum;
  // 5383 * 2048 / 44100 is about 249.99, so the tone falls almost exactly on bin 250.
  analyzer.analyze(sineOnBin(5383.0 * kFftSize / kSampleRate, 0.02), spectrum);
  EXPECT_GT(spectrum[250], 0.0005f);
  double loudness = 0;
  for (int bin : {400, 340, 320, 270, 200, 100, 50, 40, 20, 10}) loudness += spectrum[bin];
  EXPECT_LT(loudness, 0.01);
}

TEST(FrequencyAnalyzer, MixesStereoToTheMeanOfBothChannels) {
  std::array<float, 2 * kFftSize> stereo;
  for (std::size_t i = 0; i < kFftSize; ++i) {
    stereo[2 * i] = 1.0f;
    // The right channel alternates -1 and 0 against a steady 1 on the left, so the means are 0 and
    // 0.5, both exact in a float.
    stereo[2 * i + 1] = static_cast<float>(i % 2) - 1.0f;
  }
  std::array<float, kFftSize> mono;
  FrequencyAnalyzer::mixToMono(stereo, mono);
  EXPECT_EQ(mono[0], 0.0f);
  EXPECT_EQ(mono[1], 0.5f);
}

}  // namespace
}  // namespace morvek
