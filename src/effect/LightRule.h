/// @file LightRule.h
/// @brief How the show's frame lies over anything else: each pixel is white light whose opacity is its grey.
#pragma once

#include <cstdint>
#include <span>

namespace morvek {

/// A pixel of grey g is white (255, 255, 255) with opacity g / 255: the show's black is fully
/// transparent, its white fully opaque. So the alpha of an 8-bit alpha plane is the grey itself.
constexpr std::uint8_t alphaOfGrey(std::uint32_t grey) { return static_cast<std::uint8_t>(grey); }

/// One colour channel `below` under a pixel of grey `grey`, by that rule:
/// below * (1 - g/255) + 255 * g/255, rounded to the nearest whole level (halves cannot occur:
/// the numerator is whole and 255 is odd). Over black (below = 0) it is g exactly, the show's own
/// frame; over white it stays white; a grey of 0 leaves `below` as it is.
constexpr std::uint8_t lightOver(std::uint32_t grey, std::uint32_t below) {
  return static_cast<std::uint8_t>((below * (255 - grey) + 255 * grey + 127) / 255);
}

/// The show's frame laid over a picture of the same size: `show` holds grey pixels g * 0x010101 (only
/// the low byte is read), `picture` and `out` 0x00RRGGBB, rows without gaps; each channel of `out`
/// is lightOver(g, the picture's channel). `out` may be `picture` itself.
void lightFrameOver(std::span<const std::uint32_t> show, std::span<const std::uint32_t> picture,
                    std::span<std::uint32_t> out);

/// The same for a frame given as one grey level a byte.
void lightLevelsOver(std::span<const std::uint8_t> levels, std::span<const std::uint32_t> picture,
                     std::span<std::uint32_t> out);

}  // namespace morvek
