#include "effect/FramePlan.h"

namespace morvek {

FramePlan loudPlan(std::int32_t height, float level, const FramePlan& previous) {
  const std::int32_t half = height / 2;
  FramePlan plan = previous;
  plan.state = FrameState::LOUD;
  plan.level = level > kLevelCap ? kLevelCap : level;
  plan.bandEnd = half + kLoudBelow;
  plan.bandStart = half - kLoudAbove;
  return plan;
}

FramePlan softPlan(std::int32_t height, std::int32_t bandGrey) {
  const std::int32_t half = height / 2;
  FramePlan plan;
  plan.state = FrameState::SOFT;
  plan.bandGrey = bandGrey;
  plan.pictureOn = 1.0f;
  plan.bandEnd = half + kSoftBelow;
  plan.bandStart = half - kSoftAbove;
  plan.level = 0.0f;
  return plan;
}

FramePlan silentPlan(std::int32_t height) {
  const std::int32_t half = height / 2;
  FramePlan plan;
  plan.state = FrameState::SILENT;
  plan.bandGrey = 0;
  plan.pictureOn = 0.0f;
  plan.bandEnd = half;
  plan.bandStart = half;
  plan.level = 0.0f;
  return plan;
}

FramePlan planFrame(std::span<const float, kSpectrumBins> spectrum, std::int32_t height, const FramePlan& previous) {
  const double sum = loudnessSum(spectrum);
  if (sum > kLoudThreshold) return loudPlan(height, static_cast<float>(sum), previous);
  if (spectrum[kSoftBin] > kSoftThreshold) return softPlan(height, kSoftGrey);
  return silentPlan(height);
}

}  // namespace morvek
