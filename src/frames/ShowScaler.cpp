/*
 * Works out once, in the constructor, which column and row of the show each pixel of the area
 * samples, then copies pixels through those two tables for every frame. Both public overloads run
 * the same template, so 8-bit and 32-bit planes pick the same positions.
 */
#include "frames/ShowScaler.h"

#include <algorithm>

namespace morvek {

namespace {

/// For each of `scaled` pixels, the one of `show` pixels it samples.
std::vector<int> sampledPixels(std::int64_t show, std::int64_t scaled) {
  // Adding half of scaled rounds the step to the nearest: 1280 to 1920 pixels gives 43691, so
  // pixels 0, 1, 2 and 3 sample 0, 1, 1 and 2. scaled must not be 0.
  const std::int64_t step = ((show << 16) + scaled / 2) / scaled;  // 16.16, rounded
  std::vector<int> picked(static_cast<std::size_t>(scaled));
  // The clamp to show - 1 keeps a step that was rounded up from pointing past the last pixel.
  for (std::int64_t i = 0; i < scaled; ++i) {
    // (i + 1/2) * step, in units of 2^-17 so that the half is whole.
    picked[static_cast<std::size_t>(i)] = static_cast<int>(std::min((2 * i + 1) * step >> 17, show - 1));
  }
  return picked;
}

}  // namespace

ShowScaler::ShowScaler(FrameSize frame, bool fill)
    : show_(showFrameFor(frame, fill)),
      area_(showPlaceIn(frame, fill)),
      showColumns_(sampledPixels(show_.width, area_.width)),
      showRows_(sampledPixels(show_.height, area_.height)) {}

template <typename Pixel>
void ShowScaler::scaleAny(const Pixel* show, Pixel* frame, std::ptrdiff_t frameStride) const {
  for (int y = 0; y < area_.height; ++y) {
    const Pixel* showRow = show + static_cast<std::ptrdiff_t>(showRows_[static_cast<std::size_t>(y)]) * show_.width;
    Pixel* row = frame + (area_.y + y) * frameStride + area_.x;
    for (int x = 0; x < area_.width; ++x) row[x] = showRow[showColumns_[static_cast<std::size_t>(x)]];
  }
}

void ShowScaler::scale(const std::uint8_t* show, std::uint8_t* frame, std::ptrdiff_t frameStride) const {
  scaleAny(show, frame, frameStride);
}

void ShowScaler::scale(const std::uint32_t* show, std::uint32_t* frame, std::ptrdiff_t frameStride) const {
  scaleAny(show, frame, frameStride);
}

}  // namespace morvek
