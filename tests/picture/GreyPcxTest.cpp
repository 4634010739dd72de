// The PCX writer that makes the embedded picture: header fields, runs, marker and palette.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "GreyPcx.h"

namespace morvek {
namespace {

// Checks the bytes that encodeGreyPcx produces. pixelData cuts off the fixed-size header in front
// and the marker and palette behind, so the run tests compare only encoded pixels. The other tests
// look at the palette at the end and at arguments the writer must refuse.
std::vector<std::uint8_t> pixelData(const std::vector<std::uint8_t>& file) {
  return {file.begin() + kPcxHeaderBytes, file.end() - 1 - static_cast<std::ptrdiff_t>(kPcxPaletteBytes)};
}

struct RowCase {
  const char* name;
  std::vector<std::uint8_t> pixels;  //!< one row
  std::vector<std::uint8_t> expectedData;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class GreyPcxRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(GreyPcxRowTest, EncodesTheShortestRuns) {
  const RowCase& c = GetParam();
  // The whole vector is one row, so each case needs an even number of pixels, because the writer
  // refuses odd widths.
  const auto file = encodeGreyPcx(c.pixels, static_cast<std::int32_t>(c.pixels.size()), 1);
  EXPECT_EQ(pixelData(file), c.expectedData);
}

// A byte with both top bits set is read as a run length, so 192 and up need a run byte even when
// alone. Runs hold at most 63 pixels: 66 pixels of 200 become 0xFF (0xC0 + 63) and 0xC3 (0xC0 +
// 3), each followed by 0xC8.
INSTANTIATE_TEST_SUITE_P(
    OneRow, GreyPcxRowTest,
    ::testing::Values(RowCase{"lone_dark_pixels_are_literal", {0, 191}, {0x00, 0xBF}},
                      RowCase{"lone_bright_pixels_get_a_run_of_one", {192, 255}, {0xC1, 0xC0, 0xC1, 0xFF}},
                      RowCase{"equal_neighbours_make_a_run", {7, 7, 7, 9}, {0xC3, 0x07, 0x09}},
                      RowCase{"a_run_longer_than_63_is_split", std::vector<std::uint8_t>(66, 200), {0xFF, 0xC8, 0xC3, 0xC8}}),
    [](const auto& info) { return info.param.name; });

TEST(GreyPcxTest, RunsStopAtTheEndOfEachRow) {
  const std::vector<std::uint8_t> pixels(4, 3);
  // Four equal pixels in two rows give two runs of 2, not a single 0xC4 run.
  EXPECT_EQ(pixelData(encodeGreyPcx(pixels, 2, 2)), (std::vector<std::uint8_t>{0xC2, 0x03, 0xC2, 0x03}));
}

TEST(GreyPcxTest, EndsWithTheMarkerAndAGreyPalette) {
  const auto file = encodeGreyPcx(std::vector<std::uint8_t>(2, 0), 2, 1);
  const std::size_t marker = file.size() - 1 - kPcxPaletteBytes;
  EXPECT_EQ(file[marker], kPcxPaletteMarker);
  for (std::size_t entry = 0; entry < 256; ++entry) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(file[marker + 1 + entry * 3 + channel], entry) << "entry " << entry;
    }
  }
}

TEST(GreyPcxTest, RefusesAnOddWidthOrPixelsOfTheWrongCount) {
  // Each call breaks one rule: here 3 pixels do fit 3 x 1, so only the odd width is at fault;
  // next, 5 pixels do not fit 2 x 2; last, the count fits but the picture is empty.
  EXPECT_THROW(encodeGreyPcx(std::vector<std::uint8_t>(3, 0), 3, 1), std::invalid_argument);
  EXPECT_THROW(encodeGreyPcx(std::vector<std::uint8_t>(5, 0), 2, 2), std::invalid_argument);
  EXPECT_THROW(encodeGreyPcx({}, 0, 0), std::invalid_argument);
}

}  // namespace
}  // namespace morvek
