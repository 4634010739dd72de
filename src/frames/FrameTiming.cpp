#include "frames/FrameTiming.h"

#include <cmath>

#include "analysis/AnalysisWindow.h"
#include "effect/FrequencyBins.h"

namespace morvek {

std::int64_t frameCountFor(double seconds, FrameRate rate) {
  return std::llround(seconds * static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator));
}

std::int64_t frameStartSample(std::int64_t frame, FrameRate rate) {
  // frame * step / numerator split into whole and remainder parts, so that a long
  // capture at a rate such as 60000/1001 cannot overflow 64 bits.
  const std::int64_t step = std::int64_t{kSampleRate} * rate.denominator;
  const std::int64_t whole = frame / rate.numerator;
  const std::int64_t remainder = frame % rate.numerator;
  return whole * step + (2 * remainder * step + rate.numerator) / (2 * rate.numerator);
}

std::int64_t frameWindowStart(std::int64_t frame, FrameRate rate) {
  // Offline every sample is there already, so nothing holds the window back.
  return analysisWindowStart(frameStartSample(frame, rate));
}

}  // namespace morvek
