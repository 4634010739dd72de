// Decoding the pictures a user puts behind the band, and refusing the ones that cannot be shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "PictureFixtures.h"
#include "backdrop/PictureFile.h"

namespace morvek {
namespace {

using testing::gradientPicture;
using testing::overBlack;

// Returns void because the ASSERT macros need that. A failed one leaves only this helper, and the
// calling test goes on.
void expectExactly(const PictureReading& reading, const testing::RgbaPicture& source) {
  ASSERT_TRUE(reading.picture) << reading.problem;
  ASSERT_EQ(reading.picture->width, source.width);
  // Both sides must match before the loop, since index i names the same pixel in the two pictures
  // only when their widths agree.
  ASSERT_EQ(reading.picture->height, source.height);
  for (std::size_t i = 0; i < reading.picture->pixels.size(); ++i) {
    ASSERT_EQ(reading.picture->pixels[i], overBlack(source, i)) << "pixel " << i;
  }
}

TEST(PictureFile, PngAndLosslessWebpDecodeToTheirPixelsExactly) {
  // Neither side is a multiple of four, so a decoder that kept padding at the row ends would shift
  // the pixels.
  const testing::RgbaPicture source = gradientPicture(37, 21);
  expectExactly(decodePictureFile(testing::pngOf(source)), source);
  expectExactly(decodePictureFile(testing::losslessWebpOf(source)), source);
}

TEST(PictureFile, APictureWithTransparencyIsLaidOverBlack) {
  const testing::RgbaPicture source = gradientPicture(16, 16, 128);
  expectExactly(decodePictureFile(testing::pngOf(source)), source);
  expectExactly(decodePictureFile(testing::losslessWebpOf(source)), source);
  const PictureReading reading = decodePictureFile(testing::pngOf(source));
  // In a 16 x 16 picture the last pixel has index 16 * 16 - 1 = 255.
  EXPECT_EQ(reading.picture->pixels.back(), overBlack(source, 255));
  // Adding 127 before dividing by 255 rounds to the nearest: 32767 / 255 gives 128. The shift has
  // no mask, so the byte above red must be zero too.
  EXPECT_EQ(reading.picture->pixels.back() >> 16, (255u * 128 + 127) / 255);  // half the red of the last column
}

TEST(PictureFile, JpegDecodesCloseToWhatWasEncoded) {
  const testing::RgbaPicture source = gradientPicture(64, 48);
  const PictureReading reading = decodePictureFile(testing::jpegOf(source, 95));
  ASSERT_TRUE(reading.picture) << reading.problem;
  ASSERT_EQ(reading.picture->width, 64);
  ASSERT_EQ(reading.picture->height, 48);
  // JPEG loses detail, so exact equality cannot be asked. The worst difference over all pixels and
  // the three colour channels is kept and held to a limit at the end.
  int largest = 0;
  for (std::size_t i = 0; i < reading.picture->pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int decoded = static_cast<int>(reading.picture->pixels[i] >> shift & 0xFF);
      const int encoded = static_cast<int>(overBlack(source, i) >> shift & 0xFF);
      largest = std::max(largest, std::abs(decoded - encoded));
    }
  }
  EXPECT_LE(largest, 12);  // quality 95 on a smooth picture
}

/// `bytes` with a big-endian 16-bit value written at `at`.
std::vector<std::uint8_t> withBigEndian16(std::vector<std::uint8_t> bytes, std::size_t at, unsigned value) {
  // High byte first: 16000 is 0x3E80, so 0x3E goes to `at` and 0x80 after it. The vector is taken
  // by value, which leaves the caller's bytes alone and lets calls be nested.
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
  return bytes;
}

/// A PNG with its header's check sum made right again, as a hostile file would have it.
std::vector<std::uint8_t> withHeaderChecked(std::vector<std::uint8_t> png) {
  // The header chunk: its type and 13 bytes of data from byte 12, its CRC after them.
  const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
  // The CRC starts at 12 + 17 = 29 and is stored high byte first, with shifts of 24, 16, 8 and 0.
  // Without it the altered PNG would be refused as damaged before its size could be judged.
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

std::vector<std::uint8_t> firstHalf(std::vector<std::uint8_t> bytes) {
  // The front half keeps the signature, so the format is still recognised and the refusal is about
  // the missing rest.
  bytes.resize(bytes.size() / 2);
  return bytes;
}

struct BadPicture {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* problem;  //!< a part of what the user is told
};

// Each row breaks one thing in a sound picture or is no supported picture at all. The PNG header
// holds 32-bit width and height at bytes 16 and 20; for a small picture their upper halves are
// zero, so writing at 18 and 22 sets the full values.
std::vector<BadPicture> badPictures() {
  const testing::RgbaPicture source = gradientPicture(64, 48);
  const std::vector<std::uint8_t> png = testing::pngOf(source);
  const std::vector<std::uint8_t> jpeg = testing::jpegOf(source);
  const std::vector<std::uint8_t> webp = testing::losslessWebpOf(source);
  // The JPEG's frame header: its height and width follow the marker, its length and precision.
  const std::uint8_t frameMarker[] = {0xFF, 0xC0};
  // Offsets from the marker: 2 bytes of marker, 2 of length and 1 of precision put the height at
  // +5 and the width at +7. The source must be a baseline JPEG, as another kind has a different
  // marker and the search would return the end.
  const auto frame = static_cast<std::size_t>(
      std::search(jpeg.begin(), jpeg.end(), std::begin(frameMarker), std::end(frameMarker)) - jpeg.begin());
  std::vector<std::uint8_t> hugeWebp = webp;
  // The lossless bitstream's header after its signature: 14 bits of width - 1, 14 of height - 1.
  hugeWebp[21] = 0xFF;
  hugeWebp[22] = 0xFF;
  hugeWebp[23] = 0xFF;
  // The 28 size bits fill three bytes and the low half of this one. The OR keeps the upper four
  // bits, which belong to other header fields. All ones give 16383 + 1 = 16384 for each side.
  hugeWebp[24] = static_cast<std::uint8_t>(hugeWebp[24] | 0x0F);
  const std::string text = "not a picture at all, only some words\n";
  return {
      {"text", std::vector<std::uint8_t>(text.begin(), text.end()), "not a JPEG, PNG or WebP picture"},
      {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "not a JPEG, PNG or WebP picture"},
      {"png cut short", firstHalf(png), "damaged"},
      {"jpeg cut short", firstHalf(jpeg), "cut short"},
      {"webp cut short", firstHalf(webp), "cut short"},
      {"png signature alone", std::vector<std::uint8_t>(png.begin(), png.begin() + 8), "damaged"},
      {"png of 16000 x 16000", withHeaderChecked(withBigEndian16(withBigEndian16(png, 18, 16000), 22, 16000)),
       "too large"},
      {"png with a wrong check sum", withBigEndian16(png, 18, 16000), "damaged"},
      {"jpeg of 16000 x 16000", withBigEndian16(withBigEndian16(jpeg, frame + 5, 16000), frame + 7, 16000),
       "too large"},
      {"jpeg of 0 rows", withBigEndian16(jpeg, frame + 5, 0), "damaged"},
      {"webp of 16384 x 16384", hugeWebp, "too large"},
  };
}

TEST(PictureFile, BadPicturesGiveAProblemAndNoPicture) {
  for (const BadPicture& bad : badPictures()) {
    const PictureReading reading = decodePictureFile(bad.bytes);
    EXPECT_FALSE(reading.picture) << bad.name;
    // Looks for a part of the message only, so its wording may grow around that part. The checks
    // do not stop the loop, so one run reports every bad row.
    EXPECT_NE(reading.problem.find(bad.problem), std::string::npos) << bad.name << ": " << reading.problem;
  }
}

TEST(PictureFile, ReadsRegularFilesOnlyAndSaysWhy) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "picture-file-test";
  // Does not fail when the folder is left from an earlier run.
  std::filesystem::create_directories(folder);
  const std::string png = (folder / "picture.png").string();
  testing::writeBytes(png, testing::pngOf(gradientPicture(8, 8)));
  EXPECT_TRUE(readPictureFile(png).picture);
  const std::string empty = (folder / "empty.jpg").string();
  testing::writeBytes(empty, {});
  EXPECT_EQ(readPictureFile(empty).problem, "it is empty");
  EXPECT_EQ(readPictureFile(folder.string()).problem, "it is a folder");
  // This is the system's own text for a missing file, while the other reasons are worded by the
  // reader.
  EXPECT_EQ(readPictureFile((folder / "missing.png").string()).problem, "No such file or directory");
  // A device can be opened like a file, so it must be refused by its type and not by a failed
  // open.
  EXPECT_EQ(readPictureFile("/dev/null").problem, "it is not a regular file");
  // The reasons carry no file name; it is joined on here to make the full message.
  EXPECT_EQ(pictureRefusal("art.png", "it is empty"), "cannot use the picture art.png: it is empty");
}

}  // namespace
}  // namespace morvek
