#include "ShowRun.h"

#include <cctype>
#include <cstdint>

namespace morvek::e2e {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kBarGrey = 0x00DEDEDE;
constexpr int kBarFirstRow = 339;
constexpr int kBarLastRow = 398;
constexpr int kBandFirstRow = 202;
constexpr int kBandLastRow = 535;
constexpr auto kMusicSettles = 1500ms;  //!< from the first frame to frames that follow the music
constexpr auto kLateMusic = 5s;         //!< how much longer a lit frame may take under load
constexpr int kShowWidth = 1024;
constexpr int kShowHeight = 768;
constexpr auto kFirstFrame = 20s;       //!< from the start to the show's first frame under load

bool isGrey(std::uint32_t pixel) { return pixel == (pixel & 0xFF) * 0x010101u; }

/// Share of the band's pixels that are lit, in percent; -1 when one is not grey.
int litPercentOfBand(const Screenshot& shot) {
  std::size_t lit = 0;
  std::size_t all = 0;
  for (int y = kBandFirstRow; y <= kBandLastRow; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t pixel = shot.at(x, y);
      if (!isGrey(pixel)) return -1;
      lit += pixel != kBlack;
      ++all;
    }
  }
  return static_cast<int>(100 * lit / all);
}

/// A short description of the screen, for failure messages.
std::string describe(const Screenshot& shot) {
  if (shot.rowsAre(0, shot.height - 1, kBlack)) return "an all-black frame";
  if (shot.rowsAre(kBarFirstRow, kBarLastRow, kBarGrey)) return "the grey bar";
  return "a band lit " + std::to_string(litPercentOfBand(shot)) + "% on rows 202..535, row 0 " +
         (shot.rowsAre(0, 0, kBlack) ? "black" : "not black") + ", row 767 " +
         (shot.rowsAre(767, 767, kBlack) ? "black" : "not black");
}

bool isFrame(const Screenshot& shot, Frame frame) {
  switch (frame) {
    case Frame::kBlack:
      return shot.rowsAre(0, shot.height - 1, kBlack);
    case Frame::kGreyBar:
      return shot.rowsAre(0, kBarFirstRow - 1, kBlack) && shot.rowsAre(kBarFirstRow, kBarLastRow, kBarGrey) &&
             shot.rowsAre(kBarLastRow + 1, shot.height - 1, kBlack);
    case Frame::kNoiseBand:
      // Noise scaled by a loudness of at least a quarter leaves few band pixels black.
      return shot.rowsAre(0, kBandFirstRow - 1, kBlack) && shot.rowsAre(kBandLastRow + 1, shot.height - 1, kBlack) &&
             litPercentOfBand(shot) >= 50;
  }
  return false;
}

}  // namespace

std::string frameName(Frame frame) {
  switch (frame) {
    case Frame::kBlack:
      return "black";
    case Frame::kGreyBar:
      return "the grey bar";
    case Frame::kNoiseBand:
      return "the noise band";
  }
  return "?";
}

::testing::AssertionResult showsFrame(const Screenshot& shot, Frame frame) {
  if (isFrame(shot, frame)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << frameName(frame) << ", saw " << describe(shot);
}

std::string ShowRunTest::startShow(ShowProcess& show, const std::vector<std::string>& settingsKeys) {
  // A window of the frame's size, or full screen.
  const std::optional<std::string> window =
      waitForFirstFrame(settingsKeys, {{kShowWidth, kShowHeight}, {server.width(), server.height()}}, kFirstFrame);
  if (!window) ADD_FAILURE() << "no frame in a window titled morvek; stderr: " << show.standardError();
  return window.value_or("");
}

void ShowRunTest::endWithEscape(ShowProcess& show, const std::string& window) {
  ASSERT_TRUE(show.running()) << "the show ended before Escape; stderr: " << show.standardError();
  pressKeys(window, {"Escape"});
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

std::string ShowRunTest::keepScreenshot(const Screenshot& shot, const std::string& prefix) {
  std::string file = prefix;
  for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (file + ".png");
  shot.save(path.string());
  return path.string();
}

namespace {

/// Fails the test with what the screen showed, and keeps the screenshot for a person to see.
void reportFrame(const Screenshot& shot, Frame frame) {
  const ::testing::AssertionResult shown = showsFrame(shot, frame);
  EXPECT_TRUE(shown);
  if (!shown) ADD_FAILURE() << "screenshot saved to " << ShowRunTest::keepScreenshot(shot);
}

/// Looks until the screen shows `frame` or `timeout` passes; the last look.
Screenshot lookUntil(Frame frame, std::chrono::milliseconds timeout) {
  Screenshot shot;
  test::waitUntil([&] { return isFrame(shot = takeScreenshot(), frame); }, timeout, 100ms);
  return shot;
}

}  // namespace

void ShowRunTest::expectFrame(Frame frame) {
  // Black is watched for as long as the music takes to reach the frames: no look may be lit, and
  // the last comes after the sound would have arrived.
  if (frame == Frame::kBlack) return expectFrameThroughout(frame, kMusicSettles);
  awaitFrame(frame);
}

void ShowRunTest::awaitFrame(Frame frame) { reportFrame(lookUntil(frame, kLateMusic), frame); }

void ShowRunTest::expectFrameThroughout(Frame frame, std::chrono::milliseconds span) {
  Screenshot shot;
  if (!test::holdsFor([&] { return isFrame(shot = takeScreenshot(), frame); }, span, 100ms)) reportFrame(shot, frame);
}

}  // namespace morvek::e2e
