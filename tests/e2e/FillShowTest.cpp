// The real show with --fill in a window resized as it plays: the band on its rows, edge to edge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Desktop.h"
#include "ShowProcess.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kBandFirstRow = 202;  //!< of the show's 768 rows
constexpr int kBandEndRow = 536;
constexpr int kShowRows = 768;
constexpr int kEdgeColumns = 6;  //!< the band must reach into these at both sides
constexpr auto kShapeFollowed = 5s;  //!< how long a resized window may take to show its new shape under load

/// Where the show's frames appear on the screen.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// Empty when `area` of the screen shows the loud band filling it: black above and below the
/// band's rows (scaled to the area's height, a row of rounding either way), and in the band
/// nearly every row lit at both edges. Otherwise what differs.
std::string bandFillsArea(const Screenshot& shot, const Area& area) {
  const auto showRow = [&](int y) { return (2 * y + 1) * kShowRows / (2 * area.height); };
  int bandRows = 0;
  int edgeLit = 0;
  for (int y = 0; y < area.height; ++y) {
    const int row = showRow(y);
    int lit = 0;
    int litLeft = 0;
    int litRight = 0;
    for (int x = 0; x < area.width; ++x) {
      const bool on = shot.at(area.x + x, area.y + y) != 0;
      lit += on;
      litLeft += on && x < kEdgeColumns;
      litRight += on && x >= area.width - kEdgeColumns;
    }
    if (row < kBandFirstRow - 1 || row > kBandEndRow) {
      if (lit != 0) return "row " + std::to_string(y) + " outside the band has " + std::to_string(lit) + " lit pixels";
    } else if (row > kBandFirstRow && row < kBandEndRow - 1) {
      ++bandRows;
      if (lit < area.width / 2) return "band row " + std::to_string(y) + " is lit in only " + std::to_string(lit) + " pixels";
      edgeLit += litLeft > 0 && litRight > 0;
    }
  }
  if (bandRows == 0) return "no band rows";
  if (edgeLit < bandRows * 9 / 10) {
    return "the band reaches both edges in only " + std::to_string(edgeLit) + " of " + std::to_string(bandRows) + " rows";
  }
  return {};
}

class FillShowTest : public ShowRunTest {
 protected:
  FillShowTest() : ShowRunTest(1920, 1080) {
    std::filesystem::copy_file(makeMp3("synth 60 whitenoise vol 0.8"), musicPath());
  }

  /// Waits until `area` shows the band filling it; the last look's fault when it never does,
  /// with the screenshot kept for a person.
  std::string waitForFilledBand(const Area& area) {
    Screenshot shot;
    std::string fault;
    test::waitUntil([&] { return (fault = bandFillsArea(shot = takeScreenshot(), area)).empty(); }, kShapeFollowed,
                    100ms);
    if (!fault.empty()) fault += "; screenshot saved to " + keepScreenshot(shot, "fill-");
    return fault;
  }
};

// Full screen needs a window manager, which the private server lacks; placing the window over a
// shape is what a window manager does when it maximises or resizes it.
TEST_F(FillShowTest, WithoutFillAResizedWindowKeepsItsFrameLetterboxedAsBefore) {
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show, {"Tab", "space", "Return"});
  placeWindow(window, 0, 0, 1600, 900);
  // 1024 x 768 scaled to 1200 x 900, centred: the band stops 200 columns short of each side.
  EXPECT_EQ(waitForFilledBand(Area{200, 0, 1200, 900}), "");
  const Screenshot shot = takeScreenshot();
  for (int y = 300; y < 600; y += 20) {
    for (int x : {0, 100, 198, 1402, 1599}) ASSERT_EQ(shot.at(x, y), 0u) << x << "," << y;
  }
  endWithEscape(show, window);
}

TEST_F(FillShowTest, AResizedWindowShowsTheBandAcrossItsNewShapeFromTheNextFrames) {
  ShowProcess show(dir.path(), environment, showBinary(), {"--fill"});
  // Tab reaches "fullscreen", Space unticks it: a 1024 x 768 window in the middle of the screen.
  const std::string window = startShow(show, {"Tab", "space", "Return"});
  const std::optional<WindowGeometry> first = windowGeometry(window);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->width, 1024);
  EXPECT_EQ(waitForFilledBand(Area{first->x, first->y, 1024, 768}), "");

  // Wide, then tall, then beyond the widest and the narrowest frames (which are stretched
  // across): each shape the frame takes has the band across all of it.
  for (const Area& area : {Area{0, 0, 1600, 900}, Area{300, 40, 600, 1000}, Area{0, 400, 1920, 100},
                           Area{900, 40, 16, 1000}}) {
    placeWindow(window, area.x, area.y, area.width, area.height);
    const std::optional<WindowGeometry> placed = windowGeometry(window);
    ASSERT_TRUE(placed.has_value());
    ASSERT_EQ(placed->width, area.width);
    ASSERT_EQ(placed->height, area.height);
    EXPECT_EQ(waitForFilledBand(Area{placed->x, placed->y, area.width, area.height}), "")
        << area.width << "x" << area.height;
  }
  endWithEscape(show, window);
}

TEST_F(FillShowTest, APausedShowRemakesItsHeldFrameAtTheWindowsNewShape) {
  ShowProcess show(dir.path(), environment, showBinary(), {"--fill", musicPath().string()});
  const std::string window = startShow(show, {"Tab", "space", "Return"});
  const std::optional<WindowGeometry> first = windowGeometry(window);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(waitForFilledBand(Area{first->x, first->y, first->width, first->height}), "");
  test::runCommand("xdotool key space");
  // Beyond the widest frame, where the held frame of the old shape once stood boxed in the middle.
  placeWindow(window, 0, 400, 1920, 100);
  EXPECT_EQ(waitForFilledBand(Area{0, 400, 1920, 100}), "");
  const Screenshot before = takeScreenshot();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(takeScreenshot().rgb == before.rgb) << "the show is still paused";
  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::e2e
