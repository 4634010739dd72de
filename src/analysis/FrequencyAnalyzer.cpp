/*
 * Turns a block of samples into scaled magnitudes. Stereo input is first averaged into mono_, then
 * takes the same path as mono input: multiplied by window_ into windowed_, transformed into the
 * plan's complex bins, and reduced to one magnitude per bin. The constructor prepares the plan and
 * the window once, so an analysis allocates nothing here. The scratch arrays and the plan are
 * shared by all calls on an object, so two threads must not analyse with the same one at once.
 */
#include "analysis/FrequencyAnalyzer.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <kiss_fftr.h>

namespace morvek {

namespace {
constexpr float kMagnitudeScale = 1.0f / static_cast<float>(kSpectrumBins);
}

struct FrequencyAnalyzer::FftPlan {
  FftPlan() : config(kiss_fftr_alloc(static_cast<int>(kFftSize), 0, nullptr, nullptr)), spectrum(kFftSize / 2 + 1) {
    if (config == nullptr) throw std::bad_alloc();
  }
  ~FftPlan() { kiss_fftr_free(config); }
  FftPlan(const FftPlan&) = delete;
  // A copy would free the same config twice.
  FftPlan& operator=(const FftPlan&) = delete;

  kiss_fftr_cfg config;
  std::vector<kiss_fft_cpx> spectrum;  //!< kFftSize / 2 + 1 complex bins
};

FrequencyAnalyzer::FrequencyAnalyzer() : plan_(std::make_unique<FftPlan>()) {
  // Periodic Hann window: its mean is exactly 0.5, which gives the 0.5 peak scale above.
  for (std::size_t i = 0; i < kFftSize; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                         static_cast<double>(kFftSize)));
  }
}

// Defined here because unique_ptr can delete FftPlan only where the type is complete.
FrequencyAnalyzer::~FrequencyAnalyzer() = default;

void FrequencyAnalyzer::analyze(std::span<const float, kFftSize> mono, SpectrumBuffer& out) {
  for (std::size_t i = 0; i < kFftSize; ++i) windowed_[i] = mono[i] * window_[i];
  kiss_fftr(plan_->config, windowed_.data(), plan_->spectrum.data());
  // The transform yields one bin more than is read: the last, at half the sample rate, is dropped.
  for (std::size_t k = 0; k < kSpectrumBins; ++k) {
    const kiss_fft_cpx bin = plan_->spectrum[k];
    out[k] = std::sqrt(bin.r * bin.r + bin.i * bin.i) * kMagnitudeScale;
  }
}

void FrequencyAnalyzer::analyzeStereo(std::span<const float, 2 * kFftSize> stereo, SpectrumBuffer& out) {
  mixToMono(stereo, mono_);
  analyze(mono_, out);
}

void FrequencyAnalyzer::mixToMono(std::span<const float, 2 * kFftSize> stereo, std::span<float, kFftSize> mono) {
  for (std::size_t i = 0; i < kFftSize; ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
}

}  // namespace morvek
