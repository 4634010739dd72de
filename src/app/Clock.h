/// @file Clock.h
/// @brief The millisecond clock that times the show's cycle.
#pragma once

#include <cstdint>

namespace morvek {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Milliseconds since some fixed start; wraps at 2^32.
  virtual std::uint32_t milliseconds() = 0;
};

}  // namespace morvek
