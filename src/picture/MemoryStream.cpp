// Reading a block of program data as if it were a file.
#include "picture/MemoryStream.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace morvek {

MemoryStream::MemoryStream(const std::uint8_t* data, std::int32_t length) : data_(data), length_(length) {
  assert(data != nullptr && length > 0);
}

void MemoryStream::seek(std::int32_t offset, std::int32_t origin) {
  // Worked in 64 bits so that offsets near the int32 limits cannot overflow.
  std::int64_t target = offset;
  if (origin == kFromCurrent) target += position_;
  if (origin == kFromEnd) target += length_;
  position_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, length_ - 1));
}

std::uint32_t MemoryStream::read(void* buffer, std::uint32_t size, std::uint32_t count) {
  if (size == 0) return 0;
  const std::uint64_t available = static_cast<std::uint64_t>(length_ - position_);
  const std::uint64_t wanted = static_cast<std::uint64_t>(size) * count;
  const std::uint64_t items = std::min(available, wanted) / size;
  const std::uint64_t bytes = items * size;  // never more than available: no read past the block
  if (bytes > 0) std::memcpy(buffer, data_ + position_, bytes);
  position_ += static_cast<std::int32_t>(bytes);
  return static_cast<std::uint32_t>(items);
}

std::int32_t MemoryStream::close() { return 0; }

std::unique_ptr<MemoryStream> openMemoryStream(const std::uint8_t* data, std::int32_t length) {
  if (data == nullptr || length <= 0) return nullptr;
  return std::unique_ptr<MemoryStream>(new (std::nothrow) MemoryStream(data, length));
}

}  // namespace morvek
