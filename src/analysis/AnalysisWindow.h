/// @file AnalysisWindow.h
/// @brief Where the analysis window sits: centred on the sound heard while the frame is on screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "effect/FrequencyBins.h"

namespace morvek {

/// First track frame of the kFftSize-frame analysis window for a picture that is seen
/// while track frame `heardFrame` is heard. The window is centred there (kFftSize / 2
/// frames before it, kFftSize / 2 from it on), so a beat shows in the frame in which it
/// is heard rather than one window later. Where the mixer has not produced those
/// frames yet, the window ends at `mixedEnd` (one past the newest frame there is).
/// The live show and the capture both place their windows with this one rule.
constexpr std::int64_t analysisWindowStart(std::int64_t heardFrame,
                                           std::int64_t mixedEnd = std::numeric_limits<std::int64_t>::max()) {
  constexpr auto window = static_cast<std::int64_t>(kFftSize);
  return std::min(heardFrame - window / 2, mixedEnd - window);
}

}  // namespace morvek
