/*
 * Makes small pictures in memory and turns them into encoded bytes, which writeBytes can put on
 * disk for the code under test to read. The encoders share one layout, four bytes a pixel with
 * rows packed end to end, and throw std::runtime_error when the library gives nothing back.
 * overBlack reads the same layout to work out the colour expected where a picture with alpha lies
 * on black.
 */
#include "PictureFixtures.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#include <webp/encode.h>

namespace morvek::testing {

namespace {

// stb_image_write may hand over an encoded picture in several pieces, so each call adds to the end
// of the vector passed as context.
void appendTo(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* begin = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

}  // namespace

RgbaPicture gradientPicture(int width, int height, std::uint8_t alpha) {
  RgbaPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
      // Dividing by width - 1 lets the last column reach 255: a width of 5 gives 0, 63, 127, 191,
      // 255. The max keeps a picture one pixel wide from dividing by zero.
      p[0] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
      p[1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
      p[2] = 160;
      p[3] = alpha;
    }
  }
  return picture;
}

std::vector<std::uint8_t> pngOf(const RgbaPicture& picture) {
  std::vector<std::uint8_t> bytes;
  if (stbi_write_png_to_func(appendTo, &bytes, picture.width, picture.height, 4, picture.rgba.data(),
                             picture.width * 4) == 0) {
    throw std::runtime_error("stb_image_write made no PNG");
  }
  return bytes;
}

std::vector<std::uint8_t> jpegOf(const RgbaPicture& picture, int quality) {
  std::vector<std::uint8_t> bytes;
  // JPEG holds no alpha: the fourth byte of each pixel is skipped.
  if (stbi_write_jpg_to_func(appendTo, &bytes, picture.width, picture.height, 4, picture.rgba.data(), quality) == 0) {
    throw std::runtime_error("stb_image_write made no JPEG");
  }
  return bytes;
}

std::vector<std::uint8_t> losslessWebpOf(const RgbaPicture& picture) {
  std::uint8_t* output = nullptr;
  const std::size_t size =
      WebPEncodeLosslessRGBA(picture.rgba.data(), picture.width, picture.height, picture.width * 4, &output);
  if (size == 0) throw std::runtime_error("libwebp made no WebP");
  std::vector<std::uint8_t> bytes(output, output + size);
  // The buffer belongs to libwebp's allocator, so it is copied first and then released by
  // WebPFree.
  WebPFree(output);
  return bytes;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, as the stream stays in its failed state through the write.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::uint32_t overBlack(const RgbaPicture& picture, std::size_t i) {
  const std::uint8_t* p = picture.rgba.data() + 4 * i;
  // Adding 127 rounds to the nearest level: 160 at alpha 100 is 16127 / 255 = 63, where plain
  // division would give 62.
  const auto channel = [&](int c) { return (std::uint32_t{p[c]} * p[3] + 127) / 255; };
  return channel(0) << 16 | channel(1) << 8 | channel(2);
}

}  // namespace morvek::testing
