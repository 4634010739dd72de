// The real show with --background: the band laid over a picture, or the track's cover, by the same
// rule and the same decoding as the capture, whose frames it must equal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Desktop.h"
#include "ShowProcess.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

/// A soft tone: the show holds the grey bar, the same frame on every look and in every capture.
constexpr char kSoftTone[] = "synth 30 sine 5383 vol 0.02";
constexpr auto kFrameArrives = 10s;  //!< how long the sound may take to reach the frames on a loaded machine

class BackdropShowTest : public ShowRunTest {
 protected:
  explicit BackdropShowTest(int width = 1024, int height = 768) : ShowRunTest(width, height) {
    std::filesystem::copy_file(makeMp3(kSoftTone), musicPath());
    // Another shape than the frames': covering crops it.
    mustRun("convert -size 300x200 gradient:orange-navy " + shellQuote((dir.path() / "picture.png").string()));
  }

  static void mustRun(const std::string& command) {
    const CommandResult result = runCommand(command);
    ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.errors;
  }

  /// The capture's frame one second in, as RGB bytes: the steady bar over the backdrop.
  std::vector<std::uint8_t> capturedFrame(const std::vector<std::string>& options) {
    const std::string video = (dir.path() / "captured.mkv").string();
    std::vector<std::string> words = {MORVEK_CAPTURE_BINARY, "--lossless", "--seconds", "1.5"};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {musicPath().string(), video});
    std::string command;
    for (const std::string& word : words) command.append(shellQuote(word)).append(1, ' ');
    mustRun("cd " + shellQuote(dir.path().string()) + " && " + command);
    const CommandResult frame = runCommand("ffmpeg -v error -i " + shellQuote(video) +
                                           " -vf 'select=eq(n\\,60)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(frame.exitCode, 0) << frame.errors;
    return std::vector<std::uint8_t>(frame.output.begin(), frame.output.end());
  }

  /// Waits until the screen is exactly `frame`; the screenshot is kept for a person when it never is.
  void expectScreen(const std::vector<std::uint8_t>& frame) {
    Screenshot shot;
    const bool equal = test::waitUntil([&] { return (shot = takeScreenshot()).rgb == frame; }, kFrameArrives, 100ms);
    EXPECT_TRUE(equal) << "the screen never showed the captured frame; screenshot saved to "
                       << keepScreenshot(shot, "backdrop-");
  }

  /// The show with `options` shows what the capture with them (and `captureOnly`) captured.
  /// With `fill`, in a window placed over the whole screen, as a window manager maximises it.
  void showsAsCaptured(const std::vector<std::string>& options, std::vector<std::string> captureOnly = {},
                       bool fill = false) {
    captureOnly.insert(captureOnly.end(), options.begin(), options.end());
    const std::vector<std::uint8_t> frame = capturedFrame(captureOnly);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(server.width()) * server.height() * 3);
    ShowProcess show(dir.path(), environment, showBinary(), options);
    // Tab reaches "fullscreen", Space unticks it.
    const std::string window = fill ? startShow(show, {"Tab", "space", "Return"}) : startShow(show);
    if (fill) placeWindow(window, 0, 0, server.width(), server.height());
    expectScreen(frame);
    endWithEscape(show, window);
  }
};

TEST_F(BackdropShowTest, TheBarIsLaidOverThePictureAsTheCaptureLaysIt) { showsAsCaptured({"--background", "picture.png"}); }

TEST_F(BackdropShowTest, TheCoverBesideTheMusicIsBehindTheBarAsInTheCapture) {
  mustRun("convert -size 500x500 gradient:green-white " + shellQuote((dir.path() / "cover.jpg").string()));
  showsAsCaptured({"--background", "cover"});
}

TEST_F(BackdropShowTest, APictureThatCannotBeShownIsRefusedBeforeAnyWindow) {
  ShowProcess show(dir.path(), environment, showBinary(), {"--background", "missing.png"});
  EXPECT_EQ(show.waitForExit(kExitTimeout), 2);
  EXPECT_EQ(show.standardError(), "morvek: cannot use the picture missing.png: No such file or directory\n");
  EXPECT_TRUE(windowsNamed("morvek").empty());
}

class FilledBackdropShowTest : public BackdropShowTest {
 protected:
  FilledBackdropShowTest() : BackdropShowTest(1366, 768) {}
};

// A window over all of a 1366 x 768 screen takes the filled frame without scaling, so the picture
// must cover all of it. (Full screen needs a window manager, which the private server lacks.)
TEST_F(FilledBackdropShowTest, ThePictureCoversTheFilledFrame) {
  showsAsCaptured({"--fill", "--background", "picture.png"}, {"--size", "1366x768"}, true);
}

}  // namespace
}  // namespace morvek::e2e
