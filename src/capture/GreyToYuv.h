/// @file GreyToYuv.h
/// @brief Turns the show's grey 0x00RRGGBB frames into the YUV 4:2:0 that H.264 players expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvek {

/// Studio-range luma of grey level 0..255: 16 + round(grey * 219 / 255), as BT.601
/// gives for R = G = B. Grey carries no colour, so both chroma planes are flat at
/// kNeutralChroma and no colour conversion library is needed.
constexpr std::uint8_t lumaOfGrey(std::uint32_t grey) {
  return static_cast<std::uint8_t>(16 + (grey * 219 + 127) / 255);
}
constexpr std::uint8_t kNeutralChroma = 128;
/// The luma of black, which the bars around a scaled picture show.
constexpr std::uint8_t kBlackLuma = lumaOfGrey(0);

/// Destination planes, each with its row stride in bytes; chroma planes are half size.
struct YuvPlanes {
  std::uint8_t* luma;
  std::ptrdiff_t lumaStride;
  std::uint8_t* blueChroma;
  std::ptrdiff_t blueStride;
  std::uint8_t* redChroma;
  std::ptrdiff_t redStride;
};

/// `pixels` is width * height grey pixels v * 0x010101, rows without gaps; width and
/// height are even. Only the blue byte is read: it equals the grey level.
void greyFrameToYuv420(std::span<const std::uint32_t> pixels, int width, int height, const YuvPlanes& planes);

/// One byte a pixel: the grey level of each of `pixels` (read as above), or with `asLuma` its studio-range luma.
void greyLevelsOf(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> levels, bool asLuma);

/// Fills a `width` x `height` 4:2:0 frame with black: kBlackLuma and neutral chroma.
void fillYuv420WithBlack(int width, int height, const YuvPlanes& planes);

}  // namespace morvek
