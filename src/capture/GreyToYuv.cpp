/*
 * Writes grey frames as planar YUV 4:2:0, or as one byte a pixel. Luma comes from a table computed
 * once at compile time, so a pixel costs one lookup; chroma is constant and is filled row by row.
 * Rows advance by each plane's own stride, and bytes between the picture's width and the stride
 * stay untouched.
 */
#include "capture/GreyToYuv.h"

#include <array>
#include <cassert>
#include <cstring>

namespace morvek {

namespace {

// Grey 0 gives 16, grey 128 gives 16 + 28159 / 255 = 126 and grey 255 gives 235.
constexpr std::array<std::uint8_t, 256> kLumaTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::uint32_t grey = 0; grey < table.size(); ++grey) table[grey] = lumaOfGrey(grey);
  return table;
}();

}  // namespace

void greyFrameToYuv420(std::span<const std::uint32_t> pixels, int width, int height, const YuvPlanes& planes) {
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  assert(width % 2 == 0 && height % 2 == 0);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
    std::uint8_t* luma = planes.luma + y * planes.lumaStride;
    // The mask drops the upper bytes and keeps the index within the table's 256 entries.
    for (int x = 0; x < width; ++x) luma[x] = kLumaTable[row[x] & 0xFFu];
  }
  // One chroma row serves two luma rows, hence the even sizes.
  for (int y = 0; y < height / 2; ++y) {
    std::memset(planes.blueChroma + y * planes.blueStride, kNeutralChroma, static_cast<std::size_t>(width / 2));
    std::memset(planes.redChroma + y * planes.redStride, kNeutralChroma, static_cast<std::size_t>(width / 2));
  }
}

void greyLevelsOf(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> levels, bool asLuma) {
  assert(levels.size() == pixels.size());
  if (asLuma) {
    for (std::size_t i = 0; i < pixels.size(); ++i) levels[i] = kLumaTable[pixels[i] & 0xFFu];
  } else {
    for (std::size_t i = 0; i < pixels.size(); ++i) levels[i] = static_cast<std::uint8_t>(pixels[i] & 0xFFu);
  }
}

void fillYuv420WithBlack(int width, int height, const YuvPlanes& planes) {
  for (int y = 0; y < height; ++y) {
    std::memset(planes.luma + y * planes.lumaStride, kBlackLuma, static_cast<std::size_t>(width));
  }
  for (int y = 0; y < height / 2; ++y) {
    std::memset(planes.blueChroma + y * planes.blueStride, kNeutralChroma, static_cast<std::size_t>(width / 2));
    std::memset(planes.redChroma + y * planes.redStride, kNeutralChroma, static_cast<std::size_t>(width / 2));
  }
}

}  // namespace morvek
