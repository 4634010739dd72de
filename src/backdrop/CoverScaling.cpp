#include "backdrop/CoverScaling.h"

#include <stb_image_resize.h>

#include <cassert>
#include <cstdint>
#include <new>

namespace morvek {

CoverCrop coverCropFor(int pictureWidth, int pictureHeight, int width, int height) {
  // Compared as whole numbers: a picture of exactly the frame's shape is used whole.
  const auto pictureSpan = static_cast<std::int64_t>(pictureWidth) * height;
  const auto frameSpan = static_cast<std::int64_t>(width) * pictureHeight;
  if (pictureSpan > frameSpan) {
    const double used = static_cast<double>(frameSpan) / height;  // the picture's columns that cover
    return {(pictureWidth - used) / 2, 0, used, static_cast<double>(pictureHeight)};
  }
  const double used = static_cast<double>(pictureSpan) / width;
  return {0, (pictureHeight - used) / 2, static_cast<double>(pictureWidth), used};
}

Picture coverScaled(const Picture& picture, int width, int height) {
  assert(width > 0 && height > 0 && picture.width > 0 && picture.height > 0);
  // stb's filter at a scale of one still blurs: a picture of the frame's size is used as it is.
  if (picture.width == width && picture.height == height) return picture;
  const CoverCrop crop = coverCropFor(picture.width, picture.height, width, height);
  Picture scaled{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  // The four bytes of 0x00RRGGBB are four channels to stb, the unused one staying 0.
  const int done = stbir_resize_region(
      picture.pixels.data(), picture.width, picture.height, picture.width * 4, scaled.pixels.data(), width, height,
      width * 4, STBIR_TYPE_UINT8, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
      STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr,
      static_cast<float>(crop.left / picture.width), static_cast<float>(crop.top / picture.height),
      static_cast<float>((crop.left + crop.width) / picture.width),
      static_cast<float>((crop.top + crop.height) / picture.height));
  if (done == 0) throw std::bad_alloc();
  return scaled;
}

}  // namespace morvek
