/// @file GeneratorJump.h
/// @brief Many steps of the noise generator as one affine map, so SIMD lanes can start far apart.
#pragma once

#include <cstdint>

#include "effect/NoiseGenerator.h"

namespace morvek {

/// state -> multiplier * state + increment (mod 2^32). One generator step is such
/// a map, and maps compose, so n steps are one map found in log2(n) squarings.
struct GeneratorJump {
  std::uint32_t multiplier = 1;
  std::uint32_t increment = 0;

  constexpr std::uint32_t apply(std::uint32_t state) const { return multiplier * state + increment; }

  /// The map that runs `first`, then this one.
  constexpr GeneratorJump after(const GeneratorJump& first) const {
    return {multiplier * first.multiplier, multiplier * first.increment + increment};
  }

  /// The map of `count` generator steps.
  static constexpr GeneratorJump steps(std::uint64_t count) {
    GeneratorJump result;
    GeneratorJump power{NoiseGenerator::kMultiplier, NoiseGenerator::kIncrement};
    for (; count != 0; count >>= 1) {
      if ((count & 1u) != 0) result = power.after(result);
      power = power.after(power);
    }
    return result;
  }
};

}  // namespace morvek
