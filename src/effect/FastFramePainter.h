/// @file FastFramePainter.h
/// @brief The painter the show runs: the reference painter's frame, bit for bit, at close to memory speed.
#pragma once

#include <cstdint>

#include "effect/FramePainter.h"

namespace morvek {

/// Paints exactly the pixels paintFrameReference paints and leaves the generator
/// in the same state. Runs on the widest SIMD instruction set this CPU offers,
/// chosen at run time.
void paintFrame(const PaintJob& job, NoiseGenerator& generator);

/// Name of the instruction set that paintFrame currently runs on ("AVX3", "AVX2", ...).
const char* paintFrameTarget();

/// `level` as an integer scale: trunc(k * level) == (k * mantissa) >> shift for
/// every k in 0..254, so the noise needs no floating point.
struct NoiseScale {
  std::uint32_t mantissa = 0;
  int shift = 0;
};

/// For 0 <= level <= 1. A float is m * 2^e with a 24-bit m, and 254 * m still fits in 32 bits.
NoiseScale noiseScaleOf(float level);

}  // namespace morvek
