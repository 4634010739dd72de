/// @file GreyPcx.h
/// @brief Writes an 8-bit grey picture as a run-length PCX file with a grey palette.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvek {

constexpr std::size_t kPcxHeaderBytes = 128;
constexpr std::uint8_t kPcxPaletteMarker = 12;        //!< the byte between the pixel data and the palette
constexpr std::size_t kPcxPaletteBytes = 256 * 3;     //!< RGB triples, entry i is (i, i, i)
constexpr std::uint16_t kPcxDotsPerInch = 72;
constexpr std::uint16_t kPcxGreyPaletteType = 2;
constexpr std::int32_t kPcxLongestRun = 63;           //!< a run byte is 0xC0 + length, length 1 .. 63

/// The complete file for `width` x `height` pixels, row-major and top row first.
/// Runs stop at the end of each row, as PCX readers expect. The width must be even
/// (PCX lines hold an even number of bytes; an odd width would need a pad byte
/// per line) and `pixels` must hold exactly width * height values.
std::vector<std::uint8_t> encodeGreyPcx(std::span<const std::uint8_t> pixels, std::int32_t width,
                                        std::int32_t height);

}  // namespace morvek
