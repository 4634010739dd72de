#include "picture/FramedPicture.h"

#include <algorithm>
#include <cstddef>

namespace morvek {

std::vector<std::uint32_t> framedPicture(const PictureBuffer& picture, std::int32_t width) {
  std::vector<std::uint32_t> framed(static_cast<std::size_t>(width) * kPictureHeight, 0);
  // Columns of the picture left out on its left, or of black before it, rounded toward the left.
  const std::int32_t cut = width < kPictureWidth ? (kPictureWidth - width) / 2 : 0;
  const std::int32_t inset = width > kPictureWidth ? (width - kPictureWidth) / 2 : 0;
  const std::int32_t shown = std::min(width, kPictureWidth);
  for (std::int32_t y = 0; y < kPictureHeight; ++y) {
    const auto from = picture.begin() + static_cast<std::ptrdiff_t>(y) * kPictureWidth + cut;
    std::copy_n(from, shown, framed.begin() + static_cast<std::ptrdiff_t>(y) * width + inset);
  }
  return framed;
}

}  // namespace morvek
