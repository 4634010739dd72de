// libFuzzer target: the memory stream and the PCX decoder on any bytes, any picture size up to 1024 x 768.
//
// Input layout (FuzzedDataProvider takes integers from the end): the last bytes give the
// width (0..1024), the height (0..768) and up to 15 stream operations; everything before
// them is the block of bytes, read as a PCX file. A plain PCX file is therefore a valid input.
//
// What must hold for every input, besides AddressSanitizer finding no access outside a buffer:
// - the stream keeps 0 <= position <= length, a read copies exactly the bytes at its position
//   and never a partial item, a seek lands inside 0 .. length - 1;
// - the decoder writes into the picture only (its buffer here has exactly width * height
//   values), so a run that would pass the end is cut there;
// - it writes a grey level 0..255 to every pixel, and data that ends early leaves the rest
//   of the picture black;
// - it closes the stream exactly once.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/MemoryStream.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace {

using morvek::MemoryStream;

constexpr std::uint32_t kUntouched = 0xDEADBEEFu;  //!< no grey level: the buffer before decoding
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kWhite = 255;
constexpr std::size_t kMaxOperations = 15;
constexpr std::uint32_t kMaxItemSize = 64;
constexpr std::uint32_t kMaxItemCount = 64;
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kLongestRun = 63;  //!< a run byte 0xFF

void require(bool holds) {
  if (!holds) std::abort();
}

/// A stream that checks, on every call the decoder makes, what the stream promises.
class CheckedStream final : public MemoryStream {
 public:
  CheckedStream(const std::uint8_t* data, std::int32_t length) : MemoryStream(data, length), data_(data), length_(length) {}

  void seek(std::int32_t offset, std::int32_t origin) override {
    MemoryStream::seek(offset, origin);
    require(position() >= 0 && position() < length_);
  }

  std::uint32_t read(void* buffer, std::uint32_t size, std::uint32_t count) override {
    const std::int32_t before = position();
    const std::uint32_t items = MemoryStream::read(buffer, size, count);
    const std::uint64_t bytes = static_cast<std::uint64_t>(items) * size;
    const auto available = static_cast<std::uint64_t>(length_ - before);
    require(items <= count && bytes <= available);
    require(static_cast<std::uint64_t>(position() - before) == bytes);
    // Fewer items than asked only when not even one more whole item was left; items of
    // no bytes are never read.
    require(size == 0 ? items == 0 : items == count || available - bytes < size);
    require(bytes == 0 || std::memcmp(buffer, data_ + before, bytes) == 0);
    return items;
  }

  std::int32_t close() override {
    ++closes;
    return MemoryStream::close();
  }

  int closes = 0;

 private:
  const std::uint8_t* data_;
  std::int32_t length_;
};

/// One call on the stream: a seek (offset, origin) or a read (size, count).
struct StreamOperation {
  bool isSeek = false;
  std::int32_t offset = 0;
  std::int32_t origin = 0;  //!< -1..3: the three known origins and unknown ones on either side
  std::uint32_t size = 0;
  std::uint32_t count = 0;
};

std::vector<StreamOperation> takeOperations(FuzzedDataProvider& input) {
  std::vector<StreamOperation> operations(input.ConsumeIntegralInRange<std::size_t>(0, kMaxOperations));
  for (StreamOperation& operation : operations) {
    operation.isSeek = input.ConsumeBool();
    if (operation.isSeek) {
      operation.origin = input.ConsumeIntegralInRange<std::int32_t>(-1, 3);
      operation.offset = input.ConsumeIntegral<std::int32_t>();
    } else {
      operation.size = input.ConsumeIntegralInRange<std::uint32_t>(0, kMaxItemSize);
      operation.count = input.ConsumeIntegralInRange<std::uint32_t>(0, kMaxItemCount);
    }
  }
  return operations;
}

void apply(CheckedStream& stream, const std::vector<StreamOperation>& operations) {
  for (const StreamOperation& operation : operations) {
    if (operation.isSeek) {
      stream.seek(operation.offset, operation.origin);
    } else {
      // Exactly as large as asked for, so a byte too many is caught.
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(operation.size) * operation.count);
      stream.read(buffer.data(), operation.size, operation.count);
    }
  }
}

void checkPicture(const std::vector<std::uint32_t>& picture, std::size_t fileBytes) {
  require(std::all_of(picture.begin(), picture.end(), [](std::uint32_t value) { return value <= kWhite; }));
  // No byte after the header yields more than one run of 63 pixels; what lies beyond that
  // reach has no data of its own and must be black, not the last byte repeated as the plain
  // algorithm, which ignores short reads, would leave it.
  const std::size_t dataBytes = fileBytes > kHeaderBytes ? fileBytes - kHeaderBytes : 0;
  const std::size_t reach = std::min(picture.size(), kLongestRun * dataBytes);
  require(std::all_of(picture.begin() + static_cast<std::ptrdiff_t>(reach), picture.end(),
                      [](std::uint32_t value) { return value == kBlack; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto width = input.ConsumeIntegralInRange<std::int32_t>(0, morvek::kPictureWidth);
  const auto height = input.ConsumeIntegralInRange<std::int32_t>(0, morvek::kPictureHeight);
  const std::vector<StreamOperation> operations = takeOperations(input);
  const std::vector<std::uint8_t> file = input.ConsumeRemainingBytes<std::uint8_t>();

  require(morvek::openMemoryStream(nullptr, static_cast<std::int32_t>(file.size())) == nullptr);
  if (file.empty()) {
    require(morvek::openMemoryStream(data, 0) == nullptr);
    return 0;
  }

  CheckedStream probe(file.data(), static_cast<std::int32_t>(file.size()));
  apply(probe, operations);
  require(probe.close() == 0);
  apply(probe, operations);  // still usable after close

  CheckedStream stream(file.data(), static_cast<std::int32_t>(file.size()));
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUntouched);
  morvek::decodePicture(stream, width, height, picture.data());
  require(stream.closes == 1);
  checkPicture(picture, file.size());
  return 0;
}
