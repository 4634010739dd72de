#include "picture/PictureDecoder.h"

#include <algorithm>
#include <array>

namespace morvek {

namespace {
constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint8_t kRunMarker = 0xC0;  //!< bytes from here on start a run of (byte - 0xC0) pixels
}  // namespace

void decodePicture(MemoryStream& stream, std::int32_t width, std::int32_t height, std::uint32_t* out) {
  std::array<std::uint8_t, kHeaderBytes> header;
  stream.seek(0, MemoryStream::kFromStart);
  stream.read(header.data(), 1, kHeaderBytes);

  const std::int64_t total = width > 0 && height > 0 ? static_cast<std::int64_t>(width) * height : 0;
  std::int64_t i = 0;
  while (i < total) {
    std::uint8_t byte = 0;
    // Data that ends early stops the decode rather than repeating stale bytes.
    if (stream.read(&byte, 1, 1) != 1) break;
    if (byte >= kRunMarker) {
      const std::int64_t runLength = byte - kRunMarker;
      std::uint8_t value = 0;
      if (stream.read(&value, 1, 1) != 1) break;
      const std::int64_t end = std::min(i + runLength, total);  // a run never passes the buffer's end
      std::fill(out + i, out + end, value);
      i = end;
    } else {
      out[i++] = byte;
    }
  }
  stream.close();
}

}  // namespace morvek
