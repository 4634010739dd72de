/// @file VisibleDelay.cpp
/// @brief The median of the recent capture-to-screen delays.
#include "analysis/VisibleDelay.h"

#include <algorithm>

namespace morvek {

void VisibleDelay::shown(std::uint64_t micros) {
  if (!capturedAt_) return;
  const std::uint64_t delay = micros > *capturedAt_ ? micros - *capturedAt_ : 0;
  capturedAt_.reset();
  recent_[next_] = std::min(delay, kLongestMicros);
  next_ = (next_ + 1) % kFramesKept;

  std::array<std::uint64_t, kFramesKept> sorted = recent_;
  const auto middle = sorted.begin() + kFramesKept / 2;
  std::nth_element(sorted.begin(), middle, sorted.end());
  estimate_ = *middle;
}

}  // namespace morvek
