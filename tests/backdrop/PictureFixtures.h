// Small pictures written for the tests: PNG and JPEG by stb_image_write, WebP by libwebp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvek::testing {

/// width * height pixels as straight RGBA bytes.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

/// A smooth, coloured test picture, opaque, or with `alpha` in every pixel.
RgbaPicture gradientPicture(int width, int height, std::uint8_t alpha = 255);

std::vector<std::uint8_t> pngOf(const RgbaPicture& picture);
std::vector<std::uint8_t> jpegOf(const RgbaPicture& picture, int quality = 95);
std::vector<std::uint8_t> losslessWebpOf(const RgbaPicture& picture);

/// `bytes` into a new file `path`.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

/// The 0x00RRGGBB pixel of `picture` at index i, laid over black by its alpha.
std::uint32_t overBlack(const RgbaPicture& picture, std::size_t i);

}  // namespace morvek::testing
