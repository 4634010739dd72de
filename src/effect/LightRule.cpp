/*
 * Lays white light over a picture one pixel at a time. Both entry points share one helper and
 * differ only in how the grey is stored.
 */
#include "effect/LightRule.h"

#include <cassert>

namespace morvek {

namespace {

/// One pixel of `picture` under grey `grey`, channel by channel.
inline std::uint32_t pixelUnder(std::uint32_t grey, std::uint32_t picture) {
  // The top byte comes out as 0 whatever the picture held there. Grey 100 over a channel of 50
  // gives (7750 + 25500 + 127) / 255 = 130.
  return static_cast<std::uint32_t>(lightOver(grey, (picture >> 16) & 0xFFu)) << 16 |
         static_cast<std::uint32_t>(lightOver(grey, (picture >> 8) & 0xFFu)) << 8 |
         lightOver(grey, picture & 0xFFu);
}

}  // namespace

void lightFrameOver(std::span<const std::uint32_t> show, std::span<const std::uint32_t> picture,
                    std::span<std::uint32_t> out) {
  assert(show.size() == picture.size() && out.size() == picture.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = pixelUnder(show[i] & 0xFFu, picture[i]);
}

void lightLevelsOver(std::span<const std::uint8_t> levels, std::span<const std::uint32_t> picture,
                     std::span<std::uint32_t> out) {
  assert(levels.size() == picture.size() && out.size() == picture.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = pixelUnder(levels[i], picture[i]);
}

}  // namespace morvek
