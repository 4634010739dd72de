// The memory stream: clamped seeks, whole-item reads and a close that frees nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "picture/MemoryStream.h"

namespace morvek {
namespace {

// Exercises MemoryStream over one constant block of ten bytes. Seeks and reads are tables of cases
// that start from streamAt, which moves a new stream to the wanted position, and then compare the
// resulting position and, for reads, the copied bytes. Position 10 means everything has been read;
// a seek lands on 9 at most. Separate tests cover refused blocks, closing, and reading again after
// the end.
constexpr std::int32_t kBlockLength = 10;
// Lies outside 100 to 109, so a byte copied from the block cannot be mistaken for an untouched
// one.
constexpr std::uint8_t kUntouched = 0xEE;

/// Bytes 100 .. 109, so a copied byte tells which offset it came from.
constexpr std::array<std::uint8_t, kBlockLength> kBlock = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};

// The position must lie in 0 to 10, as it is used as an unsigned byte count and the scratch array
// holds ten bytes.
std::unique_ptr<MemoryStream> streamAt(std::int32_t position) {
  auto stream = openMemoryStream(kBlock.data(), kBlockLength);
  // Reading gets there for every position, the end included, which seek cannot reach.
  std::array<std::uint8_t, kBlockLength> skipped{};
  stream->read(skipped.data(), 1, static_cast<std::uint32_t>(position));
  return stream;
}

struct SeekCase {
  const char* name;
  std::int32_t start;
  std::int32_t offset;
  std::int32_t origin;
  std::int32_t expected;
};

void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.name; }

class MemoryStreamSeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MemoryStreamSeekTest, LandsOnTheClampedTarget) {
  const SeekCase& c = GetParam();
  auto stream = streamAt(c.start);
  stream->seek(c.offset, c.origin);
  EXPECT_EQ(stream->position(), c.expected);
}

// The extreme offsets show that the target is clamped and not wrapped: 9 + 2147483647 does not fit
// in 32 bits, yet the seek must land on 9.
constexpr std::int32_t kMaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinOffset = std::numeric_limits<std::int32_t>::min();

// The target is the origin plus the offset, clamped to 0 to 9. From the end the origin is the
// length: -4 gives 10 - 4 = 6, 0 gives 10 and is cut to 9, and -11 gives -1 and is raised to 0.
// Origins that match none of the constants count from the start.
INSTANTIATE_TEST_SUITE_P(
    TenByteBlock, MemoryStreamSeekTest,
    ::testing::Values(SeekCase{"below_start_from_start_gives_0", 4, -3, MemoryStream::kFromStart, 0},
                      SeekCase{"inside_from_start", 0, 6, MemoryStream::kFromStart, 6},
                      SeekCase{"end_from_end_gives_last_byte", 0, 0, MemoryStream::kFromEnd, 9},
                      SeekCase{"back_from_end", 0, -4, MemoryStream::kFromEnd, 6},
                      SeekCase{"before_start_from_end_gives_0", 0, -11, MemoryStream::kFromEnd, 0},
                      SeekCase{"forward_past_end_from_current_stays_on_9", 9, 4, MemoryStream::kFromCurrent, 9},
                      SeekCase{"back_from_current", 7, -2, MemoryStream::kFromCurrent, 5},
                      SeekCase{"from_current_at_the_end", 10, -1, MemoryStream::kFromCurrent, 9},
                      SeekCase{"to_length_from_start_gives_last_byte", 0, 10, MemoryStream::kFromStart, 9},
                      SeekCase{"unknown_origin_counts_from_start", 8, 3, 7, 3},
                      SeekCase{"negative_origin_counts_from_start", 8, 2, -1, 2},
                      SeekCase{"largest_offset_from_current_does_not_wrap", 9, kMaxOffset, MemoryStream::kFromCurrent, 9},
                      SeekCase{"smallest_offset_from_end_does_not_wrap", 5, kMinOffset, MemoryStream::kFromEnd, 0}),
    [](const auto& info) { return info.param.name; });

struct ReadCase {
  const char* name;
  std::int32_t start;
  std::uint32_t size;
  std::uint32_t count;
  std::uint32_t expectedItems;
  std::vector<std::uint8_t> expectedBytes;  //!< what lands at the front of the buffer
  std::int32_t expectedPosition;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class MemoryStreamReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MemoryStreamReadTest, CopiesWholeItemsOnly) {
  const ReadCase& c = GetParam();
  auto stream = streamAt(c.start);
  // One byte longer than the block, so even a read of the whole block leaves a sentinel to check.
  std::array<std::uint8_t, kBlockLength + 1> buffer;
  buffer.fill(kUntouched);

  EXPECT_EQ(stream->read(buffer.data(), c.size, c.count), c.expectedItems);
  // The position moves by the bytes of whole items copied, so a refused item leaves it where it
  // was.
  EXPECT_EQ(stream->position(), c.expectedPosition);
  const std::vector<std::uint8_t> copied(buffer.begin(), buffer.begin() + c.expectedBytes.size());
  EXPECT_EQ(copied, c.expectedBytes);
  for (std::size_t i = c.expectedBytes.size(); i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], kUntouched) << "byte " << i << " written past the items read";
  }
}

// Five bytes remain at position 5, so items of 2 bytes give two items, four bytes and position 9;
// the odd byte stays unread. In the last case 2 * 0x80000001 is 0x100000002, which cut to 32 bits
// would be 2 and give one item, where the block holds five.
INSTANTIATE_TEST_SUITE_P(
    TenByteBlock, MemoryStreamReadTest,
    ::testing::Values(ReadCase{"item_larger_than_the_rest_reads_nothing", 7, 4, 1, 0, {}, 7},
                      ReadCase{"more_bytes_than_remain_reads_the_rest", 7, 1, 5, 3, {107, 108, 109}, 10},
                      ReadCase{"partial_trailing_item_is_left", 5, 2, 3, 2, {105, 106, 107, 108}, 9},
                      ReadCase{"whole_block_at_once", 0, 5, 2, 2, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, 10},
                      ReadCase{"exactly_what_is_asked", 2, 3, 1, 1, {102, 103, 104}, 5},
                      ReadCase{"at_the_end_reads_nothing", 10, 1, 1, 0, {}, 10},
                      ReadCase{"item_size_0_reads_nothing", 3, 0, 4, 0, {}, 3},
                      ReadCase{"count_0_reads_nothing", 3, 1, 0, 0, {}, 3},
                      ReadCase{"size_times_count_beyond_32_bits_does_not_wrap", 0, 2, 0x80000001u, 5,
                               {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, 10}),
    [](const auto& info) { return info.param.name; });

// Refusal is a null pointer, so a caller has to test the result before using the stream.
TEST(MemoryStreamTest, OpenRefusesANullBlockOrALengthOfZeroOrLess) {
  EXPECT_EQ(openMemoryStream(nullptr, 10), nullptr);
  EXPECT_EQ(openMemoryStream(kBlock.data(), 0), nullptr);
  EXPECT_EQ(openMemoryStream(kBlock.data(), -1), nullptr);
}

TEST(MemoryStreamTest, OpensAtPosition0) {
  auto stream = openMemoryStream(kBlock.data(), kBlockLength);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->position(), 0);
}

TEST(MemoryStreamTest, CloseReturns0AndTheStreamStillReads) {
  auto stream = streamAt(4);
  // The stream only views the block, so after close both the position and the data remain, and the
  // next byte is 104 from offset 4.
  EXPECT_EQ(stream->close(), 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(stream->read(&byte, 1, 1), 1u);
  EXPECT_EQ(byte, 104);
}

TEST(MemoryStreamTest, SeekBackAfterReadingToTheEndReadsAgain) {
  auto stream = streamAt(10);
  stream->seek(-2, MemoryStream::kFromEnd);
  std::array<std::uint8_t, 2> bytes{};
  // 10 - 2 puts the stream on offset 8, where two of the five bytes asked for remain.
  EXPECT_EQ(stream->read(bytes.data(), 1, 5), 2u);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{108, 109}));
}

}  // namespace
}  // namespace morvek
