/// @file PictureFile.h
/// @brief Decodes a JPEG, PNG or WebP picture held in memory into 0x00RRGGBB pixels, in bounded memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvek {

/// Larger pictures are refused before any pixel is allocated: 16384 a side is WebP's own limit,
/// and 48 million pixels (an 8K photograph is 33 million) keep a decoded picture under 200 MB.
constexpr std::int64_t kMaxPictureSide = 16384;
constexpr std::int64_t kMaxPicturePixels = 48'000'000;
/// A picture file is read whole; none worth showing is larger.
constexpr std::int64_t kMaxPictureFileBytes = 256ll << 20;

/// A decoded picture, row-major, top row first, rows without gaps.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  //!< 0x00RRGGBB; a transparent pixel is laid over black
};

/// A picture, or why there is none: a phrase for the user ("not a JPEG, PNG or WebP picture").
struct PictureReading {
  std::optional<Picture> picture;
  std::string problem;
};

/// JPEG through libjpeg-turbo, PNG through libpng, WebP through libwebp: libraries that are fuzzed
/// without end and kept by their distributions. The format is told by the bytes, not a name. Anything else, a picture cut short, or one larger than the limits above gives a problem
/// and no picture.
PictureReading decodePictureFile(std::span<const std::uint8_t> bytes);

/// Reads the regular file at `path` (never a FIFO or device, so nothing can hang) and decodes it.
PictureReading readPictureFile(const std::string& path);

/// The line that refuses a picture: "cannot use the picture 'name': problem".
std::string pictureRefusal(const std::string& path, const std::string& problem);

}  // namespace morvek
