#include "analysis/SpectrumGain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "effect/FramePlan.h"

namespace morvek {

std::optional<GainSetting> parseGain(std::string_view text) {
  if (text == "auto") return GainSetting{true, 1.0f};
  float factor = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negated comparison also turns away NaN.
  if (!(factor >= kMinGain && factor <= kMaxGain)) return std::nullopt;
  return GainSetting{false, factor};
}

double loudnessSum(const SpectrumBuffer& spectrum) {
  double sum = 0.0;
  for (int bin : kLoudnessBins) sum += spectrum[bin];
  return sum;
}

SpectrumGain::SpectrumGain(GainSetting setting)
    : automatic_(setting.automatic),
      factor_(setting.automatic ? kAutoStart : setting.factor),
      logRunning_(std::log(kRunningTarget / kAutoStart)) {}

void SpectrumGain::apply(SpectrumBuffer& spectrum, double secondsSincePrevious) {
  if (automatic_) factor_ = nextAutomaticFactor(spectrum, secondsSincePrevious);
  // A factor of exactly 1 is skipped so that no gain and gain 1 are the same frames by construction.
  if (factor_ == 1.0f) return;
  for (float& magnitude : spectrum) magnitude *= factor_;
}

float SpectrumGain::nextAutomaticFactor(const SpectrumBuffer& spectrum, double secondsSincePrevious) {
  const double step = std::clamp(secondsSincePrevious, 0.0, kLongestStep);
  const double sum = loudnessSum(spectrum);
  if (sum > kFaintestTracked) {
    // An exponential mean of the log: a level that doubles and halves stays where it is.
    const double weight = 1.0 - std::exp(-step / kRunningSeconds);
    logRunning_ += (std::log(sum) - logRunning_) * weight;
  }
  peak_ = std::max(sum, peak_ * std::pow(10.0, -kPeakReleaseDbPerSecond * step / 20.0));

  double factor = kRunningTarget / std::exp(logRunning_);
  if (peak_ > 0.0) factor = std::min(factor, kPeakCeiling / peak_);
  return static_cast<float>(std::clamp(factor, static_cast<double>(kMinGain), static_cast<double>(kMaxGain)));
}

}  // namespace morvek
