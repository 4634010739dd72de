/// @file FramePlan.h
/// @brief What one frame shows: its state, band rows and brightness, decided from the spectrum.
#pragma once

#include <cstdint>
#include <span>

#include "effect/FrameGeometry.h"
#include "effect/FrequencyBins.h"

namespace morvek {

enum class FrameState { LOUD, SOFT, SILENT };

/// Thresholds and bins on the capture's magnitude scale.
constexpr double kLoudThreshold = 0.01;     //!< sum of the loudness bins must exceed this
constexpr float kSoftThreshold = 0.0005f;   //!< bin kSoftBin must exceed this
constexpr float kLevelCap = 1.0f;
constexpr int kSoftBin = 250;               //!< about 5.4 kHz
constexpr int kLoudnessBins[] = {400, 340, 320, 270, 200, 100, 50, 40, 20, 10};  //!< summed in this order
constexpr std::int32_t kSoftGrey = 222;

/// Everything the painter needs of one frame. The band is rows bandStart .. bandEnd - 1.
struct FramePlan {
  FrameState state = FrameState::SILENT;
  float level = 0.0f;          //!< noise scale: 0, or above 0.01 and at most 1.0; nonzero exactly when LOUD
  std::int32_t bandStart = 0;  //!< first band row (highest on screen)
  std::int32_t bandEnd = 0;    //!< first row after the band
  std::int32_t bandGrey = 0;   //!< grey of the solid bar: 222 or 0 (not read when LOUD)
  float pictureOn = 0.0f;      //!< 1.0 or 0.0: picture visible in a quiet frame (not read when LOUD)
};

/// The loudness of a frame: the loudness bins added in their order, in double so that the strict
/// comparison with kLoudThreshold sees the exact sum, not its float rounding.
inline double loudnessSum(std::span<const float, kSpectrumBins> spectrum) {
  double sum = 0.0;
  for (int bin : kLoudnessBins) sum += spectrum[bin];
  return sum;
}

/// The three kinds of frame at a given height, whatever the width (FrameGeometry.h). `previous` supplies what a kind does not set
/// (bandGrey and pictureOn for a LOUD frame, which leaves them as they were).
FramePlan loudPlan(std::int32_t height, float level, const FramePlan& previous);
FramePlan softPlan(std::int32_t height, std::int32_t bandGrey);
FramePlan silentPlan(std::int32_t height);

/// Classifies a frame of the given height. `previous` supplies bandGrey and
/// pictureOn for a LOUD frame, which leaves them as they were.
FramePlan planFrame(std::span<const float, kSpectrumBins> spectrum, std::int32_t height, const FramePlan& previous);

}  // namespace morvek
