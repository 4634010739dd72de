/// @file ShowRun.h
/// @brief One run of the real show on a private X server, and what its frames may look like.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Desktop.h"
#include "SessionBus.h"
#include "ShowProcess.h"

namespace morvek::e2e {

/// The three frames the show draws for steady music at 1024 x 768.
enum class Frame {
  kBlack,      //!< silence or nothing decoded
  kGreyBar,    //!< soft: rows 339..398 grey 222, the rest black
  kNoiseBand,  //!< loud: grey noise on rows 202..535, the rest black
};

/// Passes when the screenshot is that frame; otherwise says what it saw.
::testing::AssertionResult showsFrame(const Screenshot& shot, Frame frame);

std::string frameName(Frame frame);

/// A test with its own X server and an empty working directory for the show.
class ShowRunTest : public ::testing::Test {
 protected:
  /// The private screen is the show's own size unless a test asks for another.
  explicit ShowRunTest(int screenWidth = 1024, int screenHeight = 768) : server{screenWidth, screenHeight} {}

  std::filesystem::path musicPath() const { return dir.path() / kMusicFileName; }

  /// Answers the settings window with `settingsKeys` and waits for the show's first frame in its
  /// window; fails the test when none comes.
  std::string startShow(ShowProcess& show, const std::vector<std::string>& settingsKeys = {"Return"});

  /// Presses Escape and expects the show to end with exit code 0.
  void endWithEscape(ShowProcess& show, const std::string& window);

  /// Expects the screen to show `frame`; keeps the screenshot as a PNG in the temp directory when not.
  /// A lit frame gets more looks, since the sound may reach the frames late on a loaded machine;
  /// black must hold on every look for as long as the music takes to reach the frames.
  void expectFrame(Frame frame);
  /// Expects the screen to come to `frame`, black too, after something changed what it shows.
  void awaitFrame(Frame frame);
  /// Expects every look at the screen for `span` to show `frame`: what must not light it does not.
  void expectFrameThroughout(Frame frame, std::chrono::milliseconds span);

 public:
  /// Saves `shot` for a person to see, as a PNG in the temp directory named after the test
  /// (after `prefix`); its path.
  static std::string keepScreenshot(const Screenshot& shot, const std::string& prefix = "");

 protected:

  XvfbServer server;
  SessionBus bus;  //!< the shows' player controls appear here, never on the machine's bus
  TempDir dir;
  std::map<std::string, std::string> environment{{"SDL_AUDIODRIVER", "dummy"}};
};

/// Exit within this time counts as ending at once; a show that takes longer hangs.
inline constexpr std::chrono::seconds kExitTimeout{10};

}  // namespace morvek::e2e
