// The picture decoder on handmade run-length data: literals, runs, cut runs and short data.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GreyPcx.h"
#include "picture/MemoryStream.h"
#include "picture/PictureDecoder.h"

namespace morvek {
namespace {

// Feeds decodePicture small files built by hand and checks the pixels, the stream position and the
// number of closes. fileWith puts a filler header before the data, decode runs the decoder on a
// sentinel-filled buffer and splits the result into picture and guard, and the table states what
// each input must give. The last tests start from a moved stream and decode a file made by the PCX
// writer, so encoder and decoder are checked against each other.
constexpr std::uint32_t kNotWritten = 0xDEADBEEF;  //!< outside 0..255, so no decoded pixel can equal it
constexpr std::size_t kGuardPixels = 4;            //!< sentinels after the picture that must survive
constexpr std::size_t kHeaderBytes = 128;
/// A run byte for 5 pixels: a decoder that read the header as data would draw from it.
constexpr std::uint8_t kHeaderFill = 0xC5;

/// Counts closes; otherwise the plain stream.
class ClosingCounter : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  // decodePicture gets the stream as a MemoryStream, and this override counts the close it makes;
  // each decode must close exactly once.
  std::int32_t close() override {
    ++closes;
    return MemoryStream::close();
  }
  int closes = 0;
};

// A smaller headerBytes makes a file that ends inside the header.
std::vector<std::uint8_t> fileWith(const std::vector<std::uint8_t>& data, std::size_t headerBytes = kHeaderBytes) {
  std::vector<std::uint8_t> file(headerBytes, kHeaderFill);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

struct Decoded {
  std::vector<std::uint32_t> pixels;  //!< the width * height values
  std::vector<std::uint32_t> guard;   //!< the values after them
  std::int32_t consumed = 0;          //!< stream position at the end
  int closes = 0;
};

Decoded decode(const std::vector<std::uint8_t>& file, std::int32_t width, std::int32_t height) {
  ClosingCounter stream(file.data(), static_cast<std::int32_t>(file.size()));
  // A width or height of 0 or less means no pixels, so the buffer is guard only and any write
  // shows up there. Testing before the cast keeps a negative width from becoming a huge size.
  const std::size_t total = width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
  std::vector<std::uint32_t> out(total + kGuardPixels, kNotWritten);
  decodePicture(stream, width, height, out.data());
  // The stream is still asked for its position after the decoder has closed it, which works
  // because close leaves the position alone.
  return Decoded{{out.begin(), out.begin() + static_cast<std::ptrdiff_t>(total)},
                 {out.begin() + static_cast<std::ptrdiff_t>(total), out.end()},
                 stream.position(),
                 stream.closes};
}

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> data;  //!< the bytes after the header
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint32_t> expected;
  std::int32_t expectedConsumed;  //!< header included
  std::size_t headerBytes = kHeaderBytes;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PictureDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PictureDecoderTest, WritesExactlyTheExpectedPixels) {
  const DecodeCase& c = GetParam();
  const Decoded decoded = decode(fileWith(c.data, c.headerBytes), c.width, c.height);
  // Pixels the data does not reach are expected as 0 and not as the sentinel, so the decoder has
  // to clear them itself.
  EXPECT_EQ(decoded.pixels, c.expected);
  EXPECT_EQ(decoded.guard, std::vector<std::uint32_t>(kGuardPixels, kNotWritten)) << "wrote past the picture";
  EXPECT_EQ(decoded.consumed, c.expectedConsumed);
  EXPECT_EQ(decoded.closes, 1);
}

std::vector<std::uint32_t> repeated(std::size_t count, std::uint32_t value) {
  return std::vector<std::uint32_t>(count, value);
}

// In the first case 0x05 is a literal, 0xC3 0x07 writes three 7s, 0xC0 0x09 is a run of 0 that
// uses up its value byte but writes nothing, and 0x0A gives 10; 128 + 6 bytes make 134. In the cut
// run only 3 of 5 pixels still fit, and reading stops at 128 + 3 = 131. A run byte with no value
// after it is consumed as well, hence 130.
INSTANTIATE_TEST_SUITE_P(
    Handmade, PictureDecoderTest,
    ::testing::Values(
        DecodeCase{"literal_run_of_3_and_zero_length_run", {0x05, 0xC3, 0x07, 0xC0, 0x09, 0x0A}, 5, 1,
                   {5, 7, 7, 7, 10}, 134},
        DecodeCase{"longest_run_writes_63_pixels", {0xFF, 0x80}, 63, 1, repeated(63, 128), 130},
        DecodeCase{"byte_191_is_literal_and_192_up_need_a_run_of_one", {0xBF, 0xC1, 0xC0, 0xC1, 0xFF}, 3, 1,
                   {191, 192, 255}, 133},
        DecodeCase{"runs_continue_across_rows", {0xC4, 0x04, 0xC2, 0x06}, 3, 2, {4, 4, 4, 4, 6, 6}, 132},
        DecodeCase{"stops_reading_at_the_last_pixel", {0xC4, 0x09, 0x0C, 0x01}, 4, 1, repeated(4, 9), 130},
        DecodeCase{"run_past_the_end_is_cut_there", {0x01, 0xC5, 0x09, 0x02}, 4, 1, {1, 9, 9, 9}, 131},
        DecodeCase{"data_ending_early_leaves_the_rest_0", {0x05, 0xC3, 0x07}, 6, 1, {5, 7, 7, 7, 0, 0}, 131},
        DecodeCase{"run_without_its_value_byte_writes_nothing", {0x05, 0xC3}, 3, 1, {5, 0, 0}, 130},
        DecodeCase{"header_only_gives_a_black_picture", {}, 2, 2, repeated(4, 0), 128},
        DecodeCase{"block_shorter_than_the_header", {}, 2, 1, {0, 0}, 50, 50},
        DecodeCase{"width_0_reads_the_header_only", {0x05, 0x06}, 0, 3, {}, 128},
        DecodeCase{"height_0_reads_the_header_only", {0x05, 0x06}, 3, 0, {}, 128},
        DecodeCase{"negative_width_reads_the_header_only", {0x05, 0x06}, -2, 3, {}, 128}),
    [](const auto& info) { return info.param.name; });

TEST(PictureDecoderStartTest, StartsAtTheHeaderWhereverTheStreamWas) {
  const std::vector<std::uint8_t> file = fileWith({0x21, 0x22});
  ClosingCounter stream(file.data(), static_cast<std::int32_t>(file.size()));
  // Moves off the start first, so a decoder that skipped the header from the current position
  // would miss both pixels.
  stream.seek(0, MemoryStream::kFromEnd);
  std::vector<std::uint32_t> out(2, kNotWritten);
  decodePicture(stream, 2, 1, out.data());
  EXPECT_EQ(out, (std::vector<std::uint32_t>{0x21, 0x22}));
}

TEST(PictureDecoderRoundTripTest, DecodesWhatThePcxWriterEncoded) {
  // Rows with a run longer than one run byte holds, lone bright pixels and a run across row ends.
  constexpr std::int32_t kWidth = 80;
  constexpr std::int32_t kHeight = 3;
  std::vector<std::uint8_t> picture(kWidth * kHeight, 17);
  // Every third pixel stands alone between 17s. Values reach 192 at x = 12, where single pixels
  // begin to need a run byte, and at x = 78 the sum 258 wraps to 2.
  for (std::int32_t x = 0; x < kWidth; x += 3) picture[x] = static_cast<std::uint8_t>(180 + x);
  // 70 equal pixels need two runs, 63 and 7. The 17s that finish this row go on through the next
  // one, and the writer has to break that run at the row end.
  for (std::int32_t x = 0; x < 70; ++x) picture[kWidth + x] = 250;
  const std::vector<std::uint8_t> file = encodeGreyPcx(picture, kWidth, kHeight);

  const Decoded decoded = decode(file, kWidth, kHeight);
  EXPECT_EQ(decoded.pixels, std::vector<std::uint32_t>(picture.begin(), picture.end()));
  // Decoding must end just before the palette marker, so neither marker nor palette is read as
  // pixels.
  EXPECT_EQ(decoded.consumed, static_cast<std::int32_t>(file.size() - 1 - kPcxPaletteBytes));
}

}  // namespace
}  // namespace morvek
