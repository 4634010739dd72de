// The show's 0x00RRGGBB pixels as the bytes a canvas takes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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

}  // namespace
}  // namespace morvek
