// The picture compiled into the program: the asset's bytes, its PCX form and its decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "picture/EmbeddedPicture.h"
#include "picture/MemoryStream.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {
namespace {

// Checks the picture compiled into the program at three levels: its bytes against the asset file,
// its PCX header and palette, and its decoded pixels against a reference. The asset and the
// reference are read from paths set by the build, while the embedded bytes come from
// embeddedPicture(). Decoding runs both directly through a memory stream and through loadPicture,
// and both results must equal the same reference. Buffers are filled with kNotWritten first, so a
// pixel nobody wrote stands out.
constexpr std::size_t kPaletteBytes = 256 * 3;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::uint32_t kNotWritten = 0xDEADBEEF;
constexpr std::size_t kGuardPixels = 4;

// A path that cannot be opened gives an empty vector and no exception, so the tests assert on the
// size before they compare.
std::vector<std::uint8_t> readFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t headerField(std::span<const std::uint8_t> file, std::size_t offset, std::size_t bytes) {
  // The low byte comes first: 0xFF then 0x03 gives 255 + 3 * 256 = 1023.
  return bytes == 1 ? file[offset] : file[offset] | (file[offset + 1] << 8);  // little-endian words
}

TEST(EmbeddedPictureTest, HoldsTheAssetByteForByte) {
  const std::vector<std::uint8_t> asset = readFile(MORVEK_PICTURE_FILE);
  ASSERT_FALSE(asset.empty()) << "cannot read " << MORVEK_PICTURE_FILE;
  const std::span<const std::uint8_t> embedded = embeddedPicture();
  // Equal pointers show that the span views the compiled-in array itself and not a copy.
  EXPECT_EQ(embedded.data(), EMBEDDED_PICTURE);
  EXPECT_EQ(embedded.size(), EMBEDDED_PICTURE_SIZE);
  // With both end iterators given, a difference in length also fails the comparison.
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), asset.begin(), asset.end()));
}

struct HeaderCase {
  const char* name;
  std::size_t offset;
  std::size_t bytes;
  std::uint32_t expected;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class EmbeddedPictureHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(EmbeddedPictureHeaderTest, HasTheFieldOfAGreyPcx) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(headerField(embeddedPicture(), c.offset, c.bytes), c.expected);
}

// PCX window edges are inclusive, so a right edge of 1023 with a left edge of 0 means 1024 pixels,
// which agrees with 1024 bytes per line at 8 bits and one plane.
INSTANTIATE_TEST_SUITE_P(Header, EmbeddedPictureHeaderTest,
                         ::testing::Values(HeaderCase{"identifier", 0, 1, 10}, HeaderCase{"version", 1, 1, 5},
                                           HeaderCase{"run_length_encoding", 2, 1, 1},
                                           HeaderCase{"bits_per_pixel", 3, 1, 8}, HeaderCase{"window_left", 4, 2, 0},
                                           HeaderCase{"window_top", 6, 2, 0}, HeaderCase{"window_right", 8, 2, 1023},
                                           HeaderCase{"window_bottom", 10, 2, 767},
                                           HeaderCase{"horizontal_dpi", 12, 2, 72},
                                           HeaderCase{"vertical_dpi", 14, 2, 72}, HeaderCase{"planes", 65, 1, 1},
                                           HeaderCase{"bytes_per_line", 66, 2, 1024},
                                           HeaderCase{"grey_palette_type", 68, 2, 2}),
                         [](const auto& info) { return info.param.name; });

TEST(EmbeddedPictureTest, EndsWithTheMarkerAndAGreyPalette) {
  const std::span<const std::uint8_t> file = embeddedPicture();
  // Keeps the unsigned subtraction below from wrapping, and stops the test before it indexes a
  // file that is too short.
  ASSERT_GT(file.size(), kPaletteBytes + 1);
  // The palette fills the last 768 bytes and the marker is the one byte before it; in a file of
  // 1000 bytes that is offset 231.
  const std::size_t marker = file.size() - 1 - kPaletteBytes;
  EXPECT_EQ(file[marker], kPaletteMarker);
  for (std::size_t entry = 0; entry < 256; ++entry) {
    const auto rgb = file.subspan(marker + 1 + entry * 3, 3);
    EXPECT_TRUE(rgb[0] == entry && rgb[1] == entry && rgb[2] == entry) << "palette entry " << entry;
  }
}

TEST(EmbeddedPictureTest, DecodesToTheReferenceUpToThePaletteMarker) {
  // The reference is ImageMagick's decode of the asset, made by the PictureReference test fixture.
  const std::vector<std::uint8_t> reference = readFile(MORVEK_PICTURE_REFERENCE);
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(kPictureWidth) * kPictureHeight)
      << MORVEK_PICTURE_REFERENCE << " missing or wrong; run through ctest, which makes it first";

  const std::span<const std::uint8_t> file = embeddedPicture();
  auto stream = openMemoryStream(file.data(), static_cast<std::int32_t>(file.size()));
  ASSERT_NE(stream, nullptr);
  // The extra pixels at the end catch a decoder that writes past the picture.
  std::vector<std::uint32_t> out(reference.size() + kGuardPixels, kNotWritten);
  decodePicture(*stream, kPictureWidth, kPictureHeight, out.data());

  // The decoder must stop once the last pixel is written, which leaves the marker as the next
  // unread byte.
  EXPECT_EQ(stream->position(), static_cast<std::int32_t>(file.size() - 1 - kPaletteBytes));
  // The reference has one byte per pixel and the output 32 bits, so equality also demands that the
  // upper bits are 0.
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), out.begin()));
  EXPECT_EQ(std::vector<std::uint32_t>(out.end() - kGuardPixels, out.end()),
            std::vector<std::uint32_t>(kGuardPixels, kNotWritten));
}

TEST(EmbeddedPictureTest, LoadsIntoTheShowsPictureAndLeavesItAloneWithoutAFile) {
  const std::vector<std::uint8_t> reference = readFile(MORVEK_PICTURE_REFERENCE);
  ASSERT_EQ(reference.size(), static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
  auto picture = std::make_unique<PictureBuffer>();
  picture->fill(kNotWritten);

  // The empty load comes first, while the buffer still holds the sentinel; after a real load an
  // untouched buffer could not be told apart this way.
  EXPECT_FALSE(loadPicture({}, *picture));
  EXPECT_EQ((*picture)[0], kNotWritten);

  ASSERT_TRUE(loadPicture(embeddedPicture(), *picture));
  EXPECT_TRUE(std::equal(reference.begin(), reference.end(), picture->begin()));
}

}  // namespace
}  // namespace morvek
