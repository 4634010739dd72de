/// @file MemoryStream.h
/// @brief File-style read access to a block of bytes that the program carries in its own data.
#pragma once

#include <cstdint>
#include <memory>

namespace morvek {

class MemoryStream {
 public:
  /// Origins for seek, as in stdio.
  static constexpr std::int32_t kFromStart = 0;
  static constexpr std::int32_t kFromCurrent = 1;
  static constexpr std::int32_t kFromEnd = 2;

  /// `length` must be > 0; openMemoryStream checks it for callers that cannot be sure.
  MemoryStream(const std::uint8_t* data, std::int32_t length);
  virtual ~MemoryStream() = default;

  /// Moves to offset from the origin (any other origin counts from the start).
  /// Clamped to 0 .. length - 1: a seek never lands on the end itself.
  virtual void seek(std::int32_t offset, std::int32_t origin);

  /// Copies up to `count` whole items of `size` bytes; a partial trailing item is
  /// left unread. Returns the number of items copied, 0 at the end of the block.
  /// size * count is taken at full width, so a huge count cannot wrap to a small one.
  virtual std::uint32_t read(void* buffer, std::uint32_t size, std::uint32_t count);

  /// Always 0. The stream stays usable; it frees nothing.
  virtual std::int32_t close();

  std::int32_t position() const { return position_; }

 private:
  const std::uint8_t* data_;  //!< not owned, never written
  std::int32_t length_;       //!< > 0
  std::int32_t position_ = 0; //!< next byte to read, 0 .. length
};

/// A stream over `length` bytes at `data`, or none for a null block, a length <= 0
/// or a failed allocation.
std::unique_ptr<MemoryStream> openMemoryStream(const std::uint8_t* data, std::int32_t length);

}  // namespace morvek
