/*
 * Lights each loaded frame over the backdrop at the frame's size into a reused buffer, which the
 * wrapped console then loads.
 */
#include "backdrop/BackdropConsole.h"

#include "effect/LightRule.h"

namespace morvek {

void BackdropConsole::load(const std::uint32_t* pixels, int width, int height) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  lit_.resize(count);
  lightFrameOver(std::span(pixels, count), backdrop_.at(width, height), lit_);
  console_->load(lit_.data(), width, height);
}

}  // namespace morvek
