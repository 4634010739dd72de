/*
 * Keeps one picture and scales it only when needed: setPicture swaps the source and forgets the
 * cached size, and the next at() makes the pixels that later calls for the same size reuse.
 */
#include "backdrop/Backdrop.h"

#include "backdrop/CoverScaling.h"

namespace morvek {

std::optional<BackdropChoice> backdropChoiceOf(std::string_view value) {
  if (value.empty()) return std::nullopt;
  if (value == "cover") return BackdropChoice{BackdropChoice::Kind::TrackCover, {}};
  return BackdropChoice{BackdropChoice::Kind::File, std::string(value)};
}

void Backdrop::setPicture(std::optional<Picture> picture) {
  source_ = std::move(picture);
  // A zero size matches no real frame, so at() rebuilds even if the frame size stays the same.
  width_ = 0;
  height_ = 0;
}

std::span<const std::uint32_t> Backdrop::at(int width, int height) {
  if (width != width_ || height != height_) {
    if (source_) {
      scaled_ = coverScaled(*source_, width, height).pixels;
    } else {
      scaled_.assign(static_cast<std::size_t>(width) * height, 0);
    }
    width_ = width;
    height_ = height;
  }
  return scaled_;
}

}  // namespace morvek
