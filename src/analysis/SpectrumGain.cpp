#include "analysis/SpectrumGain.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <string>


namespace morvek {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<GainSetting> parseGain(std::string_view text) {
  if (text == "auto") return GainSetting{true, 1.0f};
  // Plain decimals only ("8", "0.5", ".5"): no sign, exponent, spaces or words. The C++
  // library Emscripten ships has no floating-point from_chars, so a classic-locale stream
  // reads the number, the same in every front end and whatever locale the program runs in.
  const bool decimal = std::count(text.begin(), text.end(), '.') <= 1 &&
                       std::any_of(text.begin(), text.end(), isDigit) &&
                       std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || isDigit(c); });
  if (!decimal) return std::nullopt;
  std::istringstream stream{std::string(text)};
  stream.imbue(std::locale::classic());
  float factor = 0.0f;
  stream >> factor;
  if (stream.fail()) return std::nullopt;
  // The negated comparison also turns away NaN.
  if (!(factor >= kMinGain && factor <= kMaxGain)) return std::nullopt;
  return GainSetting{false, factor};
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
