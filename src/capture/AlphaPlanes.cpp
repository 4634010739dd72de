/*
 * Turns a frame of 8-bit grey levels into a picture of constant white whose alpha carries the
 * image. The colour samples get fixed values, and only alpha depends on the input, through
 * alphaOfGrey. Input rows are packed while output rows start a stride apart, so the two are
 * stepped separately.
 */
#include "capture/AlphaPlanes.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "capture/GreyToYuv.h"
#include "effect/LightRule.h"

namespace morvek {

namespace {

// The stride counts bytes, not samples, so the row address is worked out on the byte pointer
// before the cast. Bytes beyond `width` samples in a row are left as they were.
template <typename Sample>
void fillPlane(std::uint8_t* plane, int stride, int width, int height, Sample value) {
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<Sample*>(plane + static_cast<std::ptrdiff_t>(y) * stride);
    std::fill(row, row + width, value);
  }
}

}  // namespace

void writeWhiteWithAlpha(std::span<const std::uint8_t> levels, int width, int height, AlphaLayout layout,
                         const PicturePlanes& planes) {
  assert(levels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const auto levelRow = [&](int y) { return levels.data() + static_cast<std::ptrdiff_t>(y) * width; };
  const auto planeRow = [&](int plane, int y) { return planes.data[plane] + static_cast<std::ptrdiff_t>(y) * planes.stride[plane]; };
  switch (layout) {
    case AlphaLayout::Yuva420:
      fillPlane<std::uint8_t>(planes.data[0], planes.stride[0], width, height, kWhiteLuma);
      // Each chroma sample covers a 2x2 block: a 1920x1080 picture gets chroma planes of 960x540,
      // while its alpha plane stays at full size.
      fillPlane<std::uint8_t>(planes.data[1], planes.stride[1], width / 2, height / 2, kNeutralChroma);
      fillPlane<std::uint8_t>(planes.data[2], planes.stride[2], width / 2, height / 2, kNeutralChroma);
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* grey = levelRow(y);
        std::uint8_t* alpha = planeRow(3, y);
        for (int x = 0; x < width; ++x) alpha[x] = alphaOfGrey(grey[x]);
      }
      return;
    case AlphaLayout::Yuva444Ten:
      fillPlane<std::uint16_t>(planes.data[0], planes.stride[0], width, height, kWhiteLumaTen);
      fillPlane<std::uint16_t>(planes.data[1], planes.stride[1], width, height, kNeutralChromaTen);
      fillPlane<std::uint16_t>(planes.data[2], planes.stride[2], width, height, kNeutralChromaTen);
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* grey = levelRow(y);
        auto* alpha = reinterpret_cast<std::uint16_t*>(planeRow(3, y));
        // An 8-bit alpha of 128 becomes (128 * 1023 + 127) / 255 = 514, and 255 becomes 1023, so
        // full opacity stays full.
        for (int x = 0; x < width; ++x) alpha[x] = tenBitAlphaOf(alphaOfGrey(grey[x]));
      }
      return;
    case AlphaLayout::Bgra:
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* grey = levelRow(y);
        auto* row = reinterpret_cast<std::uint32_t*>(planeRow(0, y));
        // Little-endian: the bytes B, G, R, A.
        for (int x = 0; x < width; ++x) row[x] = 0x00FFFFFFu | static_cast<std::uint32_t>(alphaOfGrey(grey[x])) << 24;
      }
      return;
  }
}

}  // namespace morvek
