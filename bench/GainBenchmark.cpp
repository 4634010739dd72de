// The gain on one capture beside the frame it feeds: the automatic rule and a fixed factor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/SpectrumGain.h"
#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"

namespace morvek {
namespace {

/// One capture's worth of spectrum, refreshed each time as a capture would be, then scaled.
void applyGain(benchmark::State& state, GainSetting setting) {
  SpectrumBuffer captured{};
  for (std::size_t bin = 0; bin < captured.size(); ++bin) captured[bin] = 0.001f * static_cast<float>(bin % 7);
  SpectrumGain gain(setting);
  SpectrumBuffer spectrum;
  for (auto _ : state) {
    spectrum = captured;
    gain.apply(spectrum, 1.0 / 60.0);
    benchmark::DoNotOptimize(spectrum.data());
    benchmark::ClobberMemory();
  }
}

void BM_GainNone(benchmark::State& state) { applyGain(state, GainSetting{}); }
void BM_GainFixed(benchmark::State& state) { applyGain(state, GainSetting{false, 8.0f}); }
void BM_GainAuto(benchmark::State& state) { applyGain(state, GainSetting{true, 1.0f}); }
BENCHMARK(BM_GainNone);
BENCHMARK(BM_GainFixed);
BENCHMARK(BM_GainAuto);

/// A whole LOUD frame with the automatic gain in front of it, to set beside BM_RenderLoud.
void BM_RenderLoudWithAutoGain(benchmark::State& state) {
  static SpectrumBuffer spectrum{};
  static PictureBuffer picture{};
  SpectrumBuffer captured{};
  captured[400] = 0.6f;
  std::vector<std::uint32_t> frame(picture.size());
  NoiseEffect effect;
  effect.init(1024, 768, false, spectrum.data(), picture.data());
  SpectrumGain gain(GainSetting{true, 1.0f});
  for (auto _ : state) {
    spectrum = captured;
    gain.apply(spectrum, 1.0 / 60.0);
    effect.render(frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderLoudWithAutoGain);

}  // namespace
}  // namespace morvek
