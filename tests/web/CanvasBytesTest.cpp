// The show's 0x00RRGGBB pixels as the bytes a canvas takes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "web/WebDisplay.h"

namespace morvek {
namespace {

TEST(CanvasBytesTest, PixelsBecomeRedGreenBlueAndOpaqueAlphaInThatOrder) {
  const std::array<std::uint32_t, 4> pixels{0x00123456u, 0x00DEDEDEu, 0x00000000u, 0x00FF0001u};
  std::array<std::uint8_t, 16> rgba{};
  rgba.fill(0x77);
  toCanvasBytes(pixels.data(), pixels.size(), rgba.data());
  const std::array<std::uint8_t, 16> expected{0x12, 0x34, 0x56, 0xFF, 0xDE, 0xDE, 0xDE, 0xFF,
                                              0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0xFF};
  EXPECT_EQ(rgba, expected);
}

TEST(CanvasBytesTest, EveryCountOfPixelsIsWrittenByteForByteAsThePlainLoopWritesIt) {
  // Counts around the vector sizes and a frame's row at the widths the show fills; the bytes after the last pixel
  // stay untouched.
  for (const std::size_t count : {1u, 3u, 4u, 5u, 15u, 17u, 354u, 1366u}) {
    std::vector<std::uint32_t> pixels(count);
    std::uint32_t state = 12345;
    for (std::uint32_t& pixel : pixels) pixel = (state = state * 1664525u + 1013904223u) >> 8;
    std::vector<std::uint8_t> expected(4 * count + 4, 0x77);
    for (std::size_t i = 0; i < count; ++i) {
      expected[4 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
      expected[4 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
      expected[4 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
      expected[4 * i + 3] = 0xFF;
    }
    std::vector<std::uint8_t> rgba(4 * count + 4, 0x77);
    toCanvasBytes(pixels.data(), count, rgba.data());
    EXPECT_EQ(rgba, expected) << count << " pixels";
  }
}

}  // namespace
}  // namespace morvek
