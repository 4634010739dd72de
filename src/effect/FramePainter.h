/// @file FramePainter.h
/// @brief Writes every pixel of one planned frame: black, the solid bar, the noise band or the picture.
#pragma once

#include <cstdint>

#include "effect/FramePlan.h"
#include "effect/NoiseGenerator.h"

namespace morvek {

/// One frame to paint. Pixels are 0x00RRGGBB, row-major, top row first, rows
/// without gaps; a grey level v is written as v * 0x010101.
struct PaintJob {
  std::uint32_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool painMode = false;
  const std::uint32_t* picture = nullptr;  //!< width * height grey levels 0..255
  FramePlan plan;
};

constexpr std::uint32_t greyPixel(std::uint32_t grey) { return grey * 0x010101u; }

/// The noise grey for generator value r: trunc((r mod 255) * level), exact, so 0..254.
inline std::uint32_t noiseGrey(std::uint32_t r, float level) {
  return static_cast<std::uint32_t>(static_cast<double>(r % 255u) * static_cast<double>(level));
}

/// The plain painter: the frame from its last pixel back to its first, one
/// generator step per noise pixel. It defines which value lands on which pixel.
void paintFrameReference(const PaintJob& job, NoiseGenerator& generator);

}  // namespace morvek
