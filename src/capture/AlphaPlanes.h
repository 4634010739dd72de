/// @file AlphaPlanes.h
/// @brief Lays the show's grey levels into the planes of a picture with alpha: white light whose opacity is the grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/AlphaFormats.h"

namespace morvek {

/// Studio-range white and neutral chroma at 8 and 10 bits, as BT.601 gives for R = G = B = 255.
constexpr std::uint8_t kWhiteLuma = 235;
constexpr std::uint16_t kWhiteLumaTen = 940;
constexpr std::uint16_t kNeutralChromaTen = 512;

/// The 10-bit alpha of grey level `grey`: grey * 1023 / 255, rounded to the nearest.
constexpr std::uint16_t tenBitAlphaOf(std::uint32_t grey) { return static_cast<std::uint16_t>((grey * 1023 + 127) / 255); }

/// A picture's planes as FFmpeg lays them out (AVFrame's data and linesize), strides in bytes.
struct PicturePlanes {
  std::uint8_t* const* data;
  const int* stride;
};

/// `levels` holds width * height grey levels, rows without gaps; they become the alpha of white
/// pixels in `planes`, laid out as `layout` says: Yuva420 and Yuva444Ten have the planes Y, U, V, A,
/// Bgra one plane of B, G, R, A bytes.
void writeWhiteWithAlpha(std::span<const std::uint8_t> levels, int width, int height, AlphaLayout layout,
                         const PicturePlanes& planes);

}  // namespace morvek
