/*
 * Sorts a frame into one of three kinds, testing the loudness sum first and a single bin second,
 * and builds the plan for that kind. Only the loud plan grows out of the previous one; the other
 * two start from defaults.
 */
#include "effect/FramePlan.h"

namespace morvek {

FramePlan loudPlan(std::int32_t height, float level, const FramePlan& previous) {
  const BandRows band = loudBandRows(height);
  FramePlan plan = previous;
  plan.state = FrameState::LOUD;
  plan.level = level > kLevelCap ? kLevelCap : level;
  plan.bandEnd = band.end;
  plan.bandStart = band.start;
  return plan;
}

FramePlan softPlan(std::int32_t height, std::int32_t bandGrey) {
  const BandRows bar = softBarRows(height);
  FramePlan plan;
  plan.state = FrameState::SOFT;
  plan.bandGrey = bandGrey;
  plan.pictureOn = 1.0f;
  plan.bandEnd = bar.end;
  plan.bandStart = bar.start;
  plan.level = 0.0f;
  return plan;
}

FramePlan silentPlan(std::int32_t height) {
  const BandRows none = silentRows(height);
  FramePlan plan;
  plan.state = FrameState::SILENT;
  plan.bandGrey = 0;
  plan.pictureOn = 0.0f;
  plan.bandEnd = none.end;
  plan.bandStart = none.start;
  plan.level = 0.0f;
  return plan;
}

FramePlan planFrame(std::span<const float, kSpectrumBins> spectrum, std::int32_t height, const FramePlan& previous) {
  const double sum = loudnessSum(spectrum);
  // Both tests are strict, so a sum of exactly 0.01 is not loud. A NaN sum fails here too and
  // falls through to the next test.
  if (sum > kLoudThreshold) return loudPlan(height, static_cast<float>(sum), previous);
  if (spectrum[kSoftBin] > kSoftThreshold) return softPlan(height, kSoftGrey);
  return silentPlan(height);
}

}  // namespace morvek
