// The show scaled to its place in a video frame: whole pixels of the show, the bars untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frames/ShowScaler.h"

namespace morvek {
namespace {

constexpr std::size_t kShowPixels = static_cast<std::size_t>(kShowFrameSize.width) * kShowFrameSize.height;

/// A show whose every pixel differs from its neighbours, as grey levels 0x00RRGGBB.
std::vector<std::uint32_t> patternedShow() {
  std::vector<std::uint32_t> show(kShowPixels);
  for (std::size_t i = 0; i < show.size(); ++i) show[i] = static_cast<std::uint32_t>((i * 2654435761u) >> 24) * 0x010101u;
  return show;
}

// Each coordinate is halved with the remainder dropped, so the frame's pixel (5, 3) must be the
// show's pixel (2, 1).
TEST(ShowScaler, DoubleSizeShowsEveryPixelAsATwoByTwoBlock) {
  const std::vector<std::uint32_t> show = patternedShow();
  const ShowScaler scaler(FrameSize{2 * kShowFrameSize.width, 2 * kShowFrameSize.height});
  const int width = 2 * kShowFrameSize.width;
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * 2 * kShowFrameSize.height);
  // The last argument is the length of a frame row in pixels, needed to step from one row to the
  // next.
  scaler.scale(show.data(), frame.data(), width);
  for (int y = 0; y < 2 * kShowFrameSize.height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(frame[static_cast<std::size_t>(y) * width + x], show[static_cast<std::size_t>(y / 2) * kShowFrameSize.width + x / 2])
          << x << "," << y;
    }
  }
}

// At a scale of one, any offset in the sampling would shift the picture, so the whole frame is
// compared.
TEST(ShowScaler, TheShowsOwnSizeIsACopy) {
  const std::vector<std::uint32_t> show = patternedShow();
  std::vector<std::uint32_t> frame(kShowPixels);
  ShowScaler(kShowFrameSize).scale(show.data(), frame.data(), kShowFrameSize.width);
  EXPECT_EQ(frame, show);
}

TEST(ShowScaler, GreyLevelsAndPixelsSampleTheSamePlacesAndLeaveTheBars) {
  const std::vector<std::uint32_t> show = patternedShow();
  std::vector<std::uint8_t> showLevels(kShowPixels);
  // Keeps the lowest byte of each pixel. The comparison further down takes the same byte of the
  // scaled pixels, so both overloads of `scale` must pick the same source position.
  for (std::size_t i = 0; i < kShowPixels; ++i) showLevels[i] = static_cast<std::uint8_t>(show[i]);
  const FrameSize size{1280, 720};
  const ShowScaler scaler(size);
  // Both frames are filled with a marker before scaling, so a write outside the show's area is
  // noticed. In 1280 x 720 the show takes columns 160 to 1119, and the markers must survive on
  // both sides.
  constexpr std::uint32_t kBar = 0x00ABCDEF;
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(size.width) * size.height, kBar);
  std::vector<std::uint8_t> levels(frame.size(), 0xAB);
  scaler.scale(show.data(), frame.data(), size.width);
  scaler.scale(showLevels.data(), levels.data(), size.width);
  const PictureArea& area = scaler.area();
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * size.width + x;
      // The right and bottom edges are exclusive: column 1120 already belongs to the bar.
      const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (inside) {
        ASSERT_EQ(static_cast<std::uint8_t>(frame[at]), levels[at]) << x << "," << y;
      } else {
        ASSERT_EQ(frame[at], kBar) << x << "," << y;
        ASSERT_EQ(levels[at], 0xAB) << x << "," << y;
      }
    }
  }
}

TEST(ShowScaler, FillingCoversTheWholeVideoWithEveryColumnOfTheWideShow) {
  // 1366 x 768 into 1920 x 1080: no bars, and scaled up, no column or row of the show is lost.
  const FrameSize size{1920, 1080};
  // The second argument asks for filling, which makes the show 1366 wide instead of its usual
  // size.
  const ShowScaler scaler(size, true);
  ASSERT_EQ(scaler.show(), (FrameSize{1366, 768}));
  std::vector<std::uint32_t> show(static_cast<std::size_t>(1366) * 768);
  // Each pixel names its own place, column above bit 12 and row in the low 12 bits, which is
  // enough for 768 rows. Column 1365 of row 767 is 0x5552FF, so no show pixel equals the
  // 0xFFFFFFFF the frame is filled with.
  for (std::size_t i = 0; i < show.size(); ++i) show[i] = static_cast<std::uint32_t>(i % 1366) << 12 | static_cast<std::uint32_t>(i / 1366);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(size.width) * size.height, 0xFFFFFFFFu);
  scaler.scale(show.data(), frame.data(), size.width);
  std::vector<bool> columns(1366, false);
  std::vector<bool> rows(768, false);
  for (std::uint32_t pixel : frame) {
    // Has to come before the lookups: an unwritten pixel would give column 1048575, far past the
    // end of `columns`. The assertion leaves the test at once.
    ASSERT_NE(pixel, 0xFFFFFFFFu);
    columns[pixel >> 12] = true;
    rows[pixel & 0xFFFu] = true;
  }
  // A column still marked false was skipped by the scaling. Both directions grow here, 1366 to
  // 1920 and 768 to 1080, so there is room for each one.
  EXPECT_EQ(std::count(columns.begin(), columns.end(), false), 0);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), false), 0);
  // The first and last columns and rows of the video are the show's first and last.
  EXPECT_EQ(frame.front(), show.front());
  // Together with the first pixel, this pins both ends of the sampling in each direction.
  EXPECT_EQ(frame.back(), show.back());
}

}  // namespace
}  // namespace morvek
