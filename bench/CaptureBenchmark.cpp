// The audio side's per-frame work: mix one window of stereo samples to mono, window it, FFT, magnitudes.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>

#include "analysis/FrequencyAnalyzer.h"

namespace morvek {
namespace {

void BM_CaptureSpectrum(benchmark::State& state) {
  std::array<float, 2 * kFftSize> stereo{};
  for (std::size_t i = 0; i < kFftSize; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    stereo[2 * i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
    stereo[2 * i + 1] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 5400.0 * t));
  }
  SpectrumBuffer spectrum{};
  FrequencyAnalyzer analyzer;
  for (auto _ : state) {
    analyzer.analyzeStereo(stereo, spectrum);
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CaptureSpectrum);

}  // namespace
}  // namespace morvek
