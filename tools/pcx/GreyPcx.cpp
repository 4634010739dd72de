// The PCX writer that makes the embedded picture and the decoder's fixtures.
#include "GreyPcx.h"

#include <stdexcept>

namespace morvek {

namespace {

// Builds a PCX file in one growing byte vector: a fixed-size header, the rows as run-length data,
// a marker byte and a grey palette. encodeGreyPcx checks the size and pixel count first, because
// the helpers index and narrow without checks of their own. The header has to come first, since
// writing it replaces whatever the vector holds.
constexpr std::uint8_t kIdentifier = 10;
constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kRunLengthEncoding = 1;
constexpr std::uint8_t kBitsPerPixel = 8;
constexpr std::uint8_t kPlanes = 1;
// Both top bits set mark a run byte, and the six bits below hold the length, which is why a run
// ends at 63.
constexpr std::uint8_t kRunMarker = 0xC0;

// Header offsets of the fields this writer sets; all other header bytes are 0.
constexpr std::size_t kAtIdentifier = 0;
constexpr std::size_t kAtVersion = 1;
constexpr std::size_t kAtEncoding = 2;
constexpr std::size_t kAtBitsPerPixel = 3;
constexpr std::size_t kAtWindowRight = 8;
constexpr std::size_t kAtWindowBottom = 10;
constexpr std::size_t kAtHorizontalDpi = 12;
constexpr std::size_t kAtVerticalDpi = 14;
constexpr std::size_t kAtPlanes = 65;
constexpr std::size_t kAtBytesPerLine = 66;
constexpr std::size_t kAtPaletteType = 68;

// Overwrites two bytes that must already exist. Only the low 16 bits are kept: 1023 is stored as
// FF 03.
void putWord(std::vector<std::uint8_t>& file, std::size_t at, std::int32_t value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);  // little-endian
  file[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void writeHeader(std::vector<std::uint8_t>& file, std::int32_t width, std::int32_t height) {
  file.assign(kPcxHeaderBytes, 0);
  file[kAtIdentifier] = kIdentifier;
  file[kAtVersion] = kVersion;
  file[kAtEncoding] = kRunLengthEncoding;
  file[kAtBitsPerPixel] = kBitsPerPixel;
  // The window's edges are inclusive, so a width of 640 is stored as 639.
  putWord(file, kAtWindowRight, width - 1);  // the window's left and top stay 0
  putWord(file, kAtWindowBottom, height - 1);
  putWord(file, kAtHorizontalDpi, kPcxDotsPerInch);
  putWord(file, kAtVerticalDpi, kPcxDotsPerInch);
  file[kAtPlanes] = kPlanes;
  putWord(file, kAtBytesPerLine, width);
  putWord(file, kAtPaletteType, kPcxGreyPaletteType);
}

// Takes the longest run at each position. The row 5 5 5 200 7 becomes C3 05 C1 C8 07: 200 lies in
// the marker range and needs a run byte even when alone. Seventy equal pixels split into runs of
// 63 and 7.
void writeRow(std::vector<std::uint8_t>& file, std::span<const std::uint8_t> row) {
  std::size_t x = 0;
  while (x < row.size()) {
    const std::uint8_t value = row[x];
    std::size_t run = 1;
    while (x + run < row.size() && row[x + run] == value && run < kPcxLongestRun) ++run;
    // A lone value below the marker range is its own byte; anything else needs a run byte.
    if (run == 1 && value < kRunMarker) {
      file.push_back(value);
    } else {
      file.push_back(static_cast<std::uint8_t>(kRunMarker + run));
      file.push_back(value);
    }
    x += run;
  }
}

}  // namespace

std::vector<std::uint8_t> encodeGreyPcx(std::span<const std::uint8_t> pixels, std::int32_t width,
                                        std::int32_t height) {
  // The upper limit keeps both sizes within the header's 16-bit words.
  if (width <= 0 || height <= 0 || width % 2 != 0 || width > 0xFFFF || height > 0xFFFF) {
    throw std::invalid_argument("PCX size must be positive, at most 65535, with an even width");
  }
  // Widening before the multiplication avoids int overflow for large pictures. The exact count
  // keeps each row's subspan inside the pixels.
  if (pixels.size() != static_cast<std::size_t>(width) * height) {
    throw std::invalid_argument("PCX pixels must hold exactly width * height values");
  }
  std::vector<std::uint8_t> file;
  writeHeader(file, width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    writeRow(file, pixels.subspan(static_cast<std::size_t>(y) * width, width));
  }
  file.push_back(kPcxPaletteMarker);
  // The counter is an int because an 8-bit one would wrap before 256 and the loop would never end.
  for (int entry = 0; entry < 256; ++entry) {
    file.insert(file.end(), 3, static_cast<std::uint8_t>(entry));
  }
  return file;
}

}  // namespace morvek
