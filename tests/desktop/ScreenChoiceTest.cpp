// --screen and --list-screens of the real show on X servers with two monitors: Xvfb with two
// X screens of different sizes, and Xorg's dummy driver with two outputs side by side on one screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "ShowProcess.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

/// An X server of the test's own; DISPLAY points at it while it lives. Xvfb picks a free display
/// number itself (-displayfd); Xorg is given one from `firstDisplay` on, since its choice and
/// Xvfb's, made at once by tests side by side, have been seen to land on the same number.
class PrivateXServer {
 public:
  explicit PrivateXServer(const std::vector<std::string>& command, std::optional<int> firstDisplay = std::nullopt) {
    if (!firstDisplay) {
      start(command, std::nullopt);
      return;
    }
    for (int number = *firstDisplay; number < *firstDisplay + 50 && display_.empty(); ++number) {
      if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) continue;
      start(command, number);
    }
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  /// Runs the server on `number`, or on one it picks; display_ stays empty when it does not start.
  void start(std::vector<std::string> command, std::optional<int> number) {
    int fds[2];
    if (pipe(fds) != 0) return;
    command.insert(command.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    if (number) {
      std::string name(1, ':');
      name += std::to_string(*number);
      command.insert(command.begin() + 1, name);
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    // The server writes the display's number once it accepts connections.
    std::string written;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') written += c;
    close(fds[0]);
    if (written.empty()) {
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return;
    }
    display_ = std::string(1, ':') + written;
    setenv("DISPLAY", display_.c_str(), 1);
  }

  int pid_ = -1;
  std::string display_;
};

/// The geometry ("WxH+X+Y") of the window named `title` on X screen `screen` of the server, once
/// it is `expected`; else the last one seen within the time-out, or "none". A window may be mapped
/// before it is moved where it belongs.
std::string geometryOnScreen(const std::string& display, int screen, const std::string& title,
                             const std::string& expected) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  const std::regex line("\"" + title + "\".*  ([0-9]+x[0-9]+[+-]-?[0-9]+[+-]-?[0-9]+)  ");
  std::string seen = "none";
  while (seen != expected && std::chrono::steady_clock::now() < deadline) {
    const std::string tree =
        runCommand("xwininfo -display " + display + "." + std::to_string(screen) + " -root -tree 2>/dev/null").output;
    std::smatch found;
    if (std::regex_search(tree, found, line)) seen = found[1];
    if (seen != expected) std::this_thread::sleep_for(50ms);
  }
  return seen;
}

void pressOn(const std::string& display, int screen, const std::string& title, const std::string& keys) {
  runCommand("DISPLAY=" + display + "." + std::to_string(screen) + " xdotool search --name " + shellQuote(title) +
             " windowfocus --sync key " + keys + " 2>/dev/null");
}

constexpr char kSettingsTitle[] = "who cares";
const std::map<std::string, std::string> kQuietAudio{{"SDL_AUDIODRIVER", "dummy"}};

/// The settings window and then the show on `screen`, at these geometries; the show ended by Escape.
void expectShowOn(const std::string& display, int monitor, int screen, const std::string& settings,
                  const std::string& showWindow) {
  TempDir dir;
  ShowProcess show(dir.path(), kQuietAudio, showBinary(), {"--screen", std::to_string(monitor)});
  EXPECT_EQ(geometryOnScreen(display, screen, "\"who cares[^\"]*", settings), settings) << show.standardError();
  pressOn(display, screen, kSettingsTitle, "Return");
  EXPECT_EQ(geometryOnScreen(display, screen, "morvek", showWindow), showWindow) << show.standardError();
  // The show takes keys once its first frame is up; Escape again until it has ended.
  std::optional<int> exitCode;
  for (int attempt = 0; attempt < 20 && !exitCode; ++attempt) {
    runCommand("DISPLAY=" + display + "." + std::to_string(screen) +
               " sh -c 'xdotool windowfocus --sync $(xdotool search --name \"^morvek$\" | tail -1); xdotool key Escape' 2>/dev/null");
    exitCode = show.waitForExit(500ms);
  }
  EXPECT_EQ(exitCode, 0) << show.standardError();
}

TEST(ScreenChoice, TwoXScreensOfDifferentSizesAreTwoMonitors) {
  const PrivateXServer server({"Xvfb", "-screen", "0", "1024x768x24", "-screen", "1", "1280x720x24", "-nolisten", "tcp"});
  ASSERT_FALSE(server.display().empty());
  TempDir dir;
  ShowProcess list(dir.path(), {}, showBinary(), {"--list-screens"});
  ASSERT_EQ(list.waitForExit(10s), 0) << list.standardError();
  EXPECT_EQ(list.standardOutput(), "0\t1024x768+0+0\tscreen\n1\t1280x720+0+0\tscreen\n");

  ShowProcess missing(dir.path(), {}, showBinary(), {"--screen", "2"});
  EXPECT_EQ(missing.waitForExit(10s), 2);
  EXPECT_EQ(missing.standardError(), "morvek: there is no monitor 2; there are 0 (1024x768+0+0) and 1 (1280x720+0+0)\n");

  // Centred on the 1280 x 720 screen: the settings window 252 x 68, the show's 1024 x 768.
  expectShowOn(server.display(), 1, 1, "252x68+514+326", "1024x768+128+-24");
  expectShowOn(server.display(), 0, 0, "252x68+386+350", "1024x768+0+0");
}

TEST(ScreenChoice, TwoOutputsOfOneScreenAreTwoMonitors) {
  TempDir dir;
  const std::string config = (dir.path() / "xorg.conf").string();
  std::ofstream(config) << "Section \"Device\"\n Identifier \"dummy\"\n Driver \"dummy\"\n VideoRam 256000\nEndSection\n"
                           "Section \"Monitor\"\n Identifier \"monitor\"\n HorizSync 5.0-1000.0\n VertRefresh 5.0-200.0\nEndSection\n"
                           "Section \"Screen\"\n Identifier \"screen\"\n Device \"dummy\"\n Monitor \"monitor\"\n DefaultDepth 24\n"
                           " SubSection \"Display\"\n  Depth 24\n  Virtual 2304 768\n EndSubSection\nEndSection\n";
  const PrivateXServer server({"Xorg", "-config", config, "-configdir", (dir.path() / "none").string(), "-logfile",
                               (dir.path() / "xorg.log").string(), "-nolisten", "tcp", "-noreset"},
                              150);
  if (server.display().empty()) GTEST_SKIP() << "Xorg with the dummy driver does not start here";
  // The second output, off until it is given a mode, to the right of the first.
  ASSERT_EQ(runCommand("xrandr --newmode 1280x720_lab 74.48 1280 1336 1472 1664 720 721 724 746 -hsync +vsync && "
                       "xrandr --addmode DUMMY1 1280x720_lab && xrandr --output DUMMY1 --mode 1280x720_lab --right-of DUMMY0")
                .exitCode,
            0);
  ShowProcess list(dir.path(), {}, showBinary(), {"--list-screens"});
  ASSERT_EQ(list.waitForExit(10s), 0) << list.standardError();
  EXPECT_EQ(list.standardOutput(), "0\t1024x768+0+0\tDUMMY0\n1\t1280x720+1024+0\tDUMMY1\n");
  expectShowOn(server.display(), 1, 0, "252x68+1538+326", "1024x768+1152+-24");
}

}  // namespace
}  // namespace morvek::e2e
