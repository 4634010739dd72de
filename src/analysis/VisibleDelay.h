/// @file VisibleDelay.h
/// @brief A running estimate of how long a captured spectrum takes to reach the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvek {

/// Fed, on the one thread that draws, with when each spectrum was captured and when
/// the frame drawn from it became visible. The estimate is the median of the recent
/// frames, so one slow frame (a window being mapped, a busy machine) does not move it,
/// while a lasting change (a slower display) takes over within half of them.
class VisibleDelay {
 public:
  static constexpr std::uint64_t kStartMicros = 16667;   //!< one frame at 60 Hz, until frames tell
  static constexpr std::uint64_t kLongestMicros = 100000;  //!< a longer frame counts as this long
  static constexpr std::size_t kFramesKept = 15;          //!< odd, so the median is one of them

  VisibleDelay() { recent_.fill(kStartMicros); }

  void captured(std::uint64_t micros) { capturedAt_ = micros; }
  /// The frame drawn from the last capture is on screen from `micros`. Without a
  /// capture since the last frame shown there is nothing to measure.
  void shown(std::uint64_t micros);
  /// Expected time from a capture to its frame on screen, microseconds.
  std::uint64_t micros() const { return estimate_; }

 private:
  std::array<std::uint64_t, kFramesKept> recent_;  //!< ring of the last frames' delays
  std::size_t next_ = 0;                           //!< the slot the next delay goes into
  std::optional<std::uint64_t> capturedAt_;
  std::uint64_t estimate_ = kStartMicros;
};

}  // namespace morvek
