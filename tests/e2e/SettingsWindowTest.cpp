// The settings window of the real binary on a private X server: where it sits, what it shows, and what each choice does to the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "Desktop.h"
#include "ShowProcess.h"
#include "app/SettingsDialogTemplate.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBlack = 0;
constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;
constexpr char kLoudMusic[] = "synth 30 whitenoise vol 0.8";
constexpr char kSoftMusic[] = "synth 30 sine 5383 vol 0.02";

/// Reads back the dialog units of the window from its size: the width is 42 average
/// character widths, the height 45/8 font heights.
std::optional<DialogUnits> unitsOf(const WindowGeometry& window) {
  if (window.width % 42 != 0) return std::nullopt;
  const int averageWidth = window.width / 42;
  for (int fontHeight = 1; fontHeight < 64; ++fontHeight) {
    const DialogUnits units(averageWidth, fontHeight);
    if (units.y(kSettingsClientRect.height) == window.height) return units;
  }
  return std::nullopt;
}

DialogRect controlRect(int id) {
  for (const DialogControl& control : kSettingsControls) {
    if (control.id == id) return control.rect;
  }
  ADD_FAILURE() << "no control " << id;
  return {};
}

/// Dark pixels inside the check box glyph at the top right of the control.
int tickPixels(const Screenshot& shot, const WindowGeometry& window, const DialogUnits& units, int id) {
  constexpr int kGlyph = 13;
  constexpr int kEdge = 2;
  const DialogRect r = units.pixels(controlRect(id));
  const int left = window.x + r.x + r.width - kGlyph + kEdge;
  const int top = window.y + r.y + kEdge;
  int dark = 0;
  for (int y = top; y < top + kGlyph - 2 * kEdge; ++y) {
    for (int x = left; x < left + kGlyph - 2 * kEdge; ++x) dark += (shot.at(x, y) & 0xFF) < 0x60;
  }
  return dark;
}

void clickAt(int x, int y) {
  runCommand("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1 2>/dev/null");
}

void clickControl(const WindowGeometry& window, const DialogUnits& units, int id) {
  const DialogRect r = units.pixels(controlRect(id));
  clickAt(window.x + r.x + r.width / 2, window.y + r.y + r.height / 2);
}

/// Windows with the caption, mapped or not.
bool settingsWindowExists() {
  return !runCommand("xdotool search --name 'who cares' 2>/dev/null").output.empty();
}

/// Watches the root window for the requests a window manager would get; here there is
/// none, so a full-screen request shows only as this message and not as a window size.
class FullscreenRequests {
 public:
  FullscreenRequests() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    fullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~FullscreenRequests() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  FullscreenRequests(const FullscreenRequests&) = delete;
  FullscreenRequests& operator=(const FullscreenRequests&) = delete;

  /// True once any window has asked to be added to the full-screen state.
  bool seen() {
    if (display_ == nullptr) return false;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      const XClientMessageEvent& message = event.xclient;
      constexpr long kAdd = 1;
      if (event.type == ClientMessage && message.message_type == state_ && message.data.l[0] == kAdd &&
          (static_cast<Atom>(message.data.l[1]) == fullscreen_ || static_cast<Atom>(message.data.l[2]) == fullscreen_)) {
        seen_ = true;
      }
    }
    return seen_;
  }

 private:
  Display* display_;
  Atom state_ = None;
  Atom fullscreen_ = None;
  bool seen_ = false;
};

void saveOnFailure(const Screenshot& shot) {
  if (!::testing::Test::HasFailure()) return;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
  shot.save(path.string());
  ADD_FAILURE() << "screenshot saved to " << path;
}

template <int ScreenWidth, int ScreenHeight>
class DesktopTest : public ::testing::Test {
 protected:
  void useMusic(const std::string& soxSynth) {
    std::filesystem::copy_file(makeMp3(soxSynth), dir.path() / kMusicFileName);
  }

  std::string settingsWindow(ShowProcess& show) {
    const std::optional<std::string> window = waitForWindow(kSettingsCaption, 15s);
    if (!window) ADD_FAILURE() << "no settings window; stderr: " << show.standardError();
    return window.value_or("");
  }

  /// Answers the settings window with `keys` and waits until the show has drawn its first frame,
  /// in a window of the frame's size or the screen's.
  std::string startShow(ShowProcess& show, const std::vector<std::string>& keys) {
    const std::optional<std::string> window =
        waitForFirstFrame(keys, {{kFrameWidth, kFrameHeight}, {ScreenWidth, ScreenHeight}}, 20s);
    if (!window) ADD_FAILURE() << "no frame in a window titled morvek; stderr: " << show.standardError();
    return window.value_or("");
  }

  void endWithEscape(ShowProcess& show, const std::string& window) {
    pressKeys(window, {"Escape"});
    EXPECT_EQ(show.waitForExit(10s), 0) << show.standardError();
  }

  XvfbServer server{ScreenWidth, ScreenHeight};
  TempDir dir;
  std::map<std::string, std::string> environment{{"SDL_AUDIODRIVER", "dummy"}};
};

/// A screen larger than the frame, so a 1024 x 768 window differs from full screen.
using SettingsWindowTest = DesktopTest<1280, 1024>;
/// A screen the size of the frame, so the screenshot is the frame pixel for pixel.
using FrameSizedScreenTest = DesktopTest<kFrameWidth, kFrameHeight>;

/// A screenshot of the show once `shows` holds of it, or the last look after a few seconds: on a
/// loaded machine the music can reach the frames after the show's window has settled.
template <typename Shows>
Screenshot screenshotOnceIt(Shows shows) {
  Screenshot shot = takeScreenshot();
  for (const auto deadline = std::chrono::steady_clock::now() + 5s;
       !shows(shot) && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
    shot = takeScreenshot();
  }
  return shot;
}

TEST_F(SettingsWindowTest, EscapeEndsWithCodeOneBeforeAnyShowWindowAppears) {
  ShowProcess show(dir.path(), environment);
  const std::string window = settingsWindow(show);
  pressKeys(window, {"Escape"});
  std::optional<int> code;
  bool showWindowSeen = false;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!code && std::chrono::steady_clock::now() < deadline) {
    showWindowSeen = showWindowSeen || !windowsNamed("morvek").empty();
    code = show.waitForExit(50ms);
  }
  EXPECT_EQ(code, 1) << show.standardError();
  EXPECT_FALSE(showWindowSeen);
}

TEST_F(SettingsWindowTest, CloseRequestFromTheWindowManagerIsACancel) {
  ShowProcess show(dir.path(), environment);
  const std::string window = settingsWindow(show);
  ASSERT_TRUE(requestClose(window));
  EXPECT_EQ(show.waitForExit(10s), 1) << show.standardError();
  EXPECT_TRUE(windowsNamed("morvek").empty());
}

TEST_F(SettingsWindowTest, IsCentredSizedInDialogUnitsAndShowsTheTicksAsTheyChange) {
  ShowProcess show(dir.path(), environment);
  const std::string window = settingsWindow(show);
  const std::optional<WindowGeometry> geometry = windowGeometry(window);
  ASSERT_TRUE(geometry);
  const std::optional<DialogUnits> units = unitsOf(*geometry);
  ASSERT_TRUE(units) << geometry->width << " x " << geometry->height << " is not 168 x 45 dialog units";
  EXPECT_LE(std::abs(2 * geometry->x + geometry->width - server.width()), 1);
  EXPECT_LE(std::abs(2 * geometry->y + geometry->height - server.height()), 1);

  // The window is mapped a moment before FLTK has drawn it.
  const auto ticks = [&](const Screenshot& look, int box) { return tickPixels(look, *geometry, *units, box); };
  Screenshot shot = screenshotOnceIt([&](const Screenshot& look) {
    return ticks(look, kFullscreenBoxId) > 10 && ticks(look, kSoundBoxId) > 10;
  });
  EXPECT_GT(tickPixels(shot, *geometry, *units, kFullscreenBoxId), 10);
  EXPECT_GT(tickPixels(shot, *geometry, *units, kSoundBoxId), 10);
  EXPECT_EQ(tickPixels(shot, *geometry, *units, kLoopBoxId), 0);
  EXPECT_EQ(tickPixels(shot, *geometry, *units, kPainBoxId), 0);
  saveOnFailure(shot);

  // Sound has the focus first: Tab reaches fullscreen, Space unticks it, Shift+Tab and Space untick sound.
  pressKeys(window, {"Tab", "space", "shift+Tab", "space"});
  shot = screenshotOnceIt([&](const Screenshot& look) {
    return ticks(look, kFullscreenBoxId) == 0 && ticks(look, kSoundBoxId) == 0;
  });
  EXPECT_EQ(tickPixels(shot, *geometry, *units, kFullscreenBoxId), 0);
  EXPECT_EQ(tickPixels(shot, *geometry, *units, kSoundBoxId), 0);
  EXPECT_EQ(tickPixels(shot, *geometry, *units, kLoopBoxId), 0);
  saveOnFailure(shot);

  pressKeys(window, {"Escape"});
  EXPECT_EQ(show.waitForExit(10s), 1);
}

/// How a held key repeats: either the X server's own auto-repeat while xdotool holds
/// Space down, or the release-and-press pairs that a server without detectable
/// auto-repeat sends, injected as events while the key is really down. An odd number of
/// pairs leaves a box that acts on every release ticked as it was, so that case fails
/// on such a box every time.
enum class Repeat { ByTheServer, AsReleasePressPairs };

struct HeldSpaceCase {
  const char* name;
  Repeat repeat;
};

void PrintTo(const HeldSpaceCase& c, std::ostream* os) { *os << c.name; }

/// Sends `pairs` KeyRelease + KeyPress events of Space to the window, as auto-repeat would.
void sendRepeatPairs(const std::string& windowId, int pairs) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = std::stoul(windowId);
  XKeyEvent key{};
  key.display = display;
  key.window = window;
  key.root = DefaultRootWindow(display);
  key.same_screen = True;
  key.keycode = XKeysymToKeycode(display, XK_space);
  for (int i = 0; i < pairs; ++i) {
    for (const int type : {KeyRelease, KeyPress}) {
      key.type = type;
      key.time = CurrentTime;
      XEvent event{};
      event.xkey = key;
      XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
    std::this_thread::sleep_for(40ms);
  }
  XCloseDisplay(display);
}

class HeldSpaceTest : public SettingsWindowTest, public ::testing::WithParamInterface<HeldSpaceCase> {};

TEST_P(HeldSpaceTest, AHeldSpaceTogglesTheFocusedBoxOncePerPress) {
  ShowProcess show(dir.path(), environment);
  const std::string window = settingsWindow(show);
  const std::optional<WindowGeometry> geometry = windowGeometry(window);
  ASSERT_TRUE(geometry);
  const std::optional<DialogUnits> units = unitsOf(*geometry);
  ASSERT_TRUE(units);
  runCommand("xdotool windowfocus --sync " + window + " 2>/dev/null");

  // Two holds of different lengths on "sound", which has the focus: off, then on again.
  for (const auto& [pairs, soundTicked] : {std::pair{7, false}, std::pair{11, true}}) {
    runCommand("xdotool keydown space 2>/dev/null");
    if (GetParam().repeat == Repeat::ByTheServer) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700 + 60 * pairs));  // past the repeat delay
    } else {
      sendRepeatPairs(window, pairs);
    }
    runCommand("xdotool keyup space 2>/dev/null");
    const Screenshot shot = screenshotOnceIt([&](const Screenshot& look) {
      return (tickPixels(look, *geometry, *units, kSoundBoxId) > 10) == soundTicked;
    });
    if (soundTicked) {
      EXPECT_GT(tickPixels(shot, *geometry, *units, kSoundBoxId), 10) << "after the hold of " << pairs;
    } else {
      EXPECT_EQ(tickPixels(shot, *geometry, *units, kSoundBoxId), 0) << "after the hold of " << pairs;
    }
    saveOnFailure(shot);
  }
  pressKeys(window, {"Escape"});
  EXPECT_EQ(show.waitForExit(10s), 1);
}

INSTANTIATE_TEST_SUITE_P(SettingsWindowTest, HeldSpaceTest,
                         ::testing::Values(HeldSpaceCase{"RepeatedByTheServer", Repeat::ByTheServer},
                                           HeldSpaceCase{"RepeatedAsReleasePressPairs", Repeat::AsReleasePressPairs}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OutputCase {
  const char* name;
  std::vector<std::string> keys;
  bool fullscreen;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputTest : public SettingsWindowTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputTest, TheFullscreenBoxChoosesFullScreenOrAWindowOfTheFrameSize) {
  FullscreenRequests requests;
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show, GetParam().keys);
  const std::optional<WindowGeometry> geometry = windowGeometry(window);
  ASSERT_TRUE(geometry);
  // SDL may ask for full screen a moment after mapping its window: awaited, or watched for.
  if (GetParam().fullscreen) {
    EXPECT_TRUE(test::waitUntil([&] { return requests.seen(); }, 5s));
  } else {
    EXPECT_TRUE(test::holdsFor([&] { return !requests.seen(); }, 1500ms));
  }
  if (!GetParam().fullscreen) {
    EXPECT_EQ(geometry->width, kFrameWidth);
    EXPECT_EQ(geometry->height, kFrameHeight);
  }
  EXPECT_FALSE(settingsWindowExists()) << "the settings window outlived the dialog";
  endWithEscape(show, window);
}

INSTANTIATE_TEST_SUITE_P(SettingsWindowTest, OutputTest,
                         ::testing::Values(OutputCase{"EnterKeepsFullScreen", {"Return"}, true},
                                           OutputCase{"TabSpaceEnterOpensAWindow", {"Tab", "space", "Return"}, false},
                                           OutputCase{"KeypadEnterIsOkToo", {"KP_Enter"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, TheMouseUnticksFullscreenAndPressesOk) {
  ShowProcess show(dir.path(), environment);
  const std::string dialog = settingsWindow(show);
  const std::optional<WindowGeometry> geometry = windowGeometry(dialog);
  ASSERT_TRUE(geometry);
  const std::optional<DialogUnits> units = unitsOf(*geometry);
  ASSERT_TRUE(units);
  FullscreenRequests requests;
  clickControl(*geometry, *units, kFullscreenBoxId);
  clickControl(*geometry, *units, kOkButtonId);

  ASSERT_TRUE(waitForWindow("morvek", 15s)) << show.standardError();
  // SDL may replace its first window as it sets up rendering: the one that stays has the frame's size.
  std::string window;
  const bool framed = test::waitUntil(
      [&] {
        const std::vector<std::string> windows = windowsNamed("morvek");
        if (windows.empty()) return false;
        window = windows.front();
        const std::optional<WindowGeometry> now = windowGeometry(window);
        return now && now->width == kFrameWidth && now->height == kFrameHeight;
      },
      5s, 100ms);
  EXPECT_TRUE(framed) << "no window of the frame's size";
  ASSERT_FALSE(window.empty());
  const std::optional<WindowGeometry> shown = windowGeometry(window);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, kFrameWidth);
  EXPECT_EQ(shown->height, kFrameHeight);
  EXPECT_FALSE(requests.seen());
  endWithEscape(show, window);
}

struct SoundCase {
  const char* name;
  std::vector<std::string> keys;
  bool audible;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SoundTest : public FrameSizedScreenTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundTest, TheSoundBoxSilencesTheOutputButNotThePicture) {
  useMusic(kLoudMusic);
  const std::filesystem::path output = dir.path() / "output.raw";
  environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.string()}};
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show, GetParam().keys);
  const Screenshot shot = screenshotOnceIt([](const Screenshot& look) { return !look.rowsAre(202, 535, kBlack); });
  endWithEscape(show, window);

  std::ifstream file(output, std::ios::binary);
  const std::vector<char> samples{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(samples.empty()) << "the disk audio driver wrote nothing";
  const bool anyNonZero = std::any_of(samples.begin(), samples.end(), [](char byte) { return byte != 0; });
  EXPECT_EQ(anyNonZero, GetParam().audible);

  // The noise band follows the music either way.
  EXPECT_TRUE(shot.rowsAre(0, 201, kBlack));
  EXPECT_FALSE(shot.rowsAre(202, 535, kBlack));
  EXPECT_TRUE(shot.rowsAre(536, kFrameHeight - 1, kBlack));
  saveOnFailure(shot);
}

INSTANTIATE_TEST_SUITE_P(FrameSizedScreenTest, SoundTest,
                         ::testing::Values(SoundCase{"SoundOn", {"Return"}, true},
                                           SoundCase{"SpaceTurnsSoundOff", {"space", "Return"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameSizedScreenTest, PainShowsTheEmbeddedPictureAtQuarterBrightnessInSoftPassages) {
  // An independent decode of the picture file: ImageMagick's grey bytes, top row first.
  const CommandResult reference =
      runCommand("convert " + shellQuote(MORVEK_PICTURE_FILE) + " -depth 8 gray:- 2>/dev/null");
  ASSERT_EQ(reference.output.size(), static_cast<std::size_t>(kFrameWidth) * kFrameHeight);

  useMusic(kSoftMusic);
  ShowProcess show(dir.path(), environment);
  // Shift+Tab from sound wraps round to PAiN.
  const std::string window = startShow(show, {"shift+Tab", "space", "Return"});
  const Screenshot shot =
      screenshotOnceIt([](const Screenshot& look) { return !look.rowsAre(0, kFrameHeight - 1, kBlack); });
  endWithEscape(show, window);

  std::size_t wrong = 0;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const auto grey = static_cast<std::uint8_t>(reference.output[static_cast<std::size_t>(y) * kFrameWidth + x]);
      wrong += shot.at(x, y) != (grey >> 2) * 0x010101u;
    }
  }
  EXPECT_EQ(wrong, 0u);
  saveOnFailure(shot);
}

}  // namespace
}  // namespace morvek::e2e
