/// @file NoiseGenerator.h
/// @brief The 32-bit linear congruential generator behind the noise band.
#pragma once

#include <cstdint>

namespace morvek {

/// state := state * 214013 + 2531011 (mod 2^32); each value is bits 16..30 of the
/// new state. Seeded with 1 and never reseeded, so every run draws the same noise.
class NoiseGenerator {
 public:
  static constexpr std::uint32_t kMultiplier = 214013;
  static constexpr std::uint32_t kIncrement = 2531011;
  static constexpr std::uint32_t kSeed = 1;

  /// Next value, 0..32767.
  std::uint32_t next() {
    state_ = state_ * kMultiplier + kIncrement;
    return valueOf(state_);
  }

  /// The value that a given state yields.
  static constexpr std::uint32_t valueOf(std::uint32_t state) { return (state >> 16) & 0x7FFFu; }

  std::uint32_t state() const { return state_; }
  void setState(std::uint32_t state) { state_ = state; }

 private:
  std::uint32_t state_ = kSeed;  //!< advanced once per noise pixel
};

}  // namespace morvek
