// Run-length decoding of the picture's pixel data.
#include "picture/PictureDecoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>

namespace morvek {

namespace {
constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint8_t kRunMarker = 0xC0;  //!< bytes from here on start a run of (byte - 0xC0) pixels
}  // namespace

void decodePicture(MemoryStream& stream, std::int32_t width, std::int32_t height, std::uint32_t* out) {
  std::array<std::uint8_t, kHeaderBytes> header;
  stream.seek(0, MemoryStream::kFromStart);
  stream.read(header.data(), 1, kHeaderBytes);

  const std::int64_t total = width > 0 && height > 0 ? static_cast<std::int64_t>(width) * height : 0;
  assert(total == 0 || out != nullptr);
  std::int64_t i = 0;
  while (i < total) {
    // Every byte comes through the stream, which never reads outside its block;
    // a short read means the data ended early and stops the decode.
    std::uint8_t byte = 0;
    if (stream.read(&byte, 1, 1) != 1) break;
    if (byte >= kRunMarker) {
      const std::int64_t runLength = byte - kRunMarker;  // 0 consumes the value byte and writes nothing
      std::uint8_t value = 0;
      if (stream.read(&value, 1, 1) != 1) break;
      const std::int64_t end = std::min(i + runLength, total);  // a run never passes the buffer's end
      std::fill(out + i, out + end, value);
      i = end;
    } else {
      out[i++] = byte;
    }
  }
  // Pixels the data did not reach are black rather than whatever the buffer held.
  std::fill(out + i, out + total, 0u);
  stream.close();
}

bool loadPicture(std::span<const std::uint8_t> pcxFile, PictureBuffer& picture) {
  const std::unique_ptr<MemoryStream> stream =
      openMemoryStream(pcxFile.data(), static_cast<std::int32_t>(pcxFile.size()));
  if (stream == nullptr) return false;
  decodePicture(*stream, kPictureWidth, kPictureHeight, picture.data());
  return true;
}

}  // namespace morvek
