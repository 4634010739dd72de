#include "effect/FramePlan.h"

namespace morvek {

FramePlan planFrame(std::span<const float, kSpectrumBins> spectrum, std::int32_t height, const FramePlan& previous) {
  const double sum = loudnessSum(spectrum);

  const std::int32_t half = height / 2;
  FramePlan plan = previous;
  if (sum > kLoudThreshold) {
    plan.state = FrameState::LOUD;
    plan.level = static_cast<float>(sum);
    if (plan.level > kLevelCap) plan.level = kLevelCap;
    plan.bandEnd = half + kLoudBelow;
    plan.bandStart = half - kLoudAbove;
  } else if (spectrum[kSoftBin] > kSoftThreshold) {
    plan.state = FrameState::SOFT;
    plan.bandGrey = kSoftGrey;
    plan.pictureOn = 1.0f;
    plan.bandEnd = half + kSoftBelow;
    plan.bandStart = half - kSoftAbove;
    plan.level = 0.0f;
  } else {
    plan.state = FrameState::SILENT;
    plan.bandGrey = 0;
    plan.pictureOn = 0.0f;
    plan.bandEnd = half;
    plan.bandStart = half;
    plan.level = 0.0f;
  }
  return plan;
}

}  // namespace morvek
