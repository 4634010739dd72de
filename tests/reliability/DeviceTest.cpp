// The show without a sound device, without a display, losing its display, closed by the
// window manager, and under a flood of key presses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kExitFailed = 2;  //!< 1 would mean that the user cancelled

/// The non-empty lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

/// A failing display ends the show with exit code 2 and one message on standard error.
void expectReportedOnceWithExit2(ShowProcess& show) {
  const std::optional<int> exitCode = show.waitForExit(kExitTimeout);
  ASSERT_TRUE(exitCode.has_value()) << "the show hangs";
  EXPECT_EQ(*exitCode, kExitFailed) << (*exitCode < 0 ? "killed by signal " + std::to_string(-*exitCode) : "")
                                    << "; stderr: " << show.standardError();
  EXPECT_EQ(linesOf(show.standardError()).size(), 1u) << "stderr: " << show.standardError();
}

// --- no sound device -------------------------------------------------------------------------

struct AudioDeviceCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool driverUnset = false;  //!< SDL tries its drivers in turn, as on a user's machine
};

void PrintTo(const AudioDeviceCase& c, std::ostream* out) { *out << c.name; }

const AudioDeviceCase kAudioDeviceCases[] = {
    {"UnknownDriver", {{"SDL_AUDIODRIVER", "no-such-driver"}}},
    {"AlsaWithoutTheDevice", {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "hw:99,0"}}},
    {"PulseAudioWithoutAServer", {{"SDL_AUDIODRIVER", "pulseaudio"}, {"PULSE_SERVER", "unix:/nonexistent/pulse"}}},
    // A container or a server: no sound server to reach, no sound card, no driver named.
    {"NoSoundServerNorDevice", {{"PULSE_SERVER", "unix:/nonexistent/pulse"}}, true},
};

class NoAudioDeviceTest : public ShowRunTest, public ::testing::WithParamInterface<AudioDeviceCase> {};

TEST_P(NoAudioDeviceTest, ShowRunsBlackSaysOnceWhyItIsSilentAndEndsOnEscape) {
  fs::copy_file(makeMp3("synth 30 whitenoise vol 0.8"), musicPath());
  for (const auto& [name, value] : GetParam().environment) environment[name] = value;
  fs::path program = showBinary();
  std::vector<std::string> arguments;
  if (GetParam().driverUnset) {
    // An empty runtime folder: no PipeWire or Wayland socket either.
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    environment["XDG_RUNTIME_DIR"] = runtime.string();
    // Where the machine has a sound card after all, ALSA is sent to one that is not there.
    if (fs::exists("/dev/snd")) environment["AUDIODEV"] = "hw:99,0";
    program = "/usr/bin/env";
    arguments = {"-u", "SDL_AUDIODRIVER", showBinary().string()};
  }
  ShowProcess show(dir.path(), environment, program, arguments);
  const std::string window = startShow(show);
  expectFrame(Frame::kBlack);
  endWithEscape(show, window);

  // The show's own word is the only line: nothing of the libraries below SDL.
  const std::vector<std::string> lines = linesOf(show.standardError());
  ASSERT_EQ(lines.size(), 1u) << "stderr: " << show.standardError();
  EXPECT_TRUE(lines[0].starts_with("morvek: no sound: ")) << lines[0];
  EXPECT_GT(lines[0].size(), std::string("morvek: no sound: ").size()) << "the reason is missing";
}

INSTANTIATE_TEST_SUITE_P(Devices, NoAudioDeviceTest, ::testing::ValuesIn(kAudioDeviceCases),
                         [](const ::testing::TestParamInfo<AudioDeviceCase>& info) { return info.param.name; });

// --- no display ------------------------------------------------------------------------------

/// A display name with no X server behind it.
std::string deadDisplay() {
  for (int number = 4242;; ++number) {
    const std::string name = std::to_string(number);
    if (!fs::exists(fs::path("/tmp/.X11-unix") / ("X" + name)) && !fs::exists(fs::path("/tmp") / (".X" + name + "-lock"))) {
      return ":" + name;
    }
  }
}

struct NoDisplayCase {
  const char* name;
  bool unsetDisplay;  //!< no DISPLAY at all, else DISPLAY names a display nobody serves
};

void PrintTo(const NoDisplayCase& c, std::ostream* out) { *out << c.name; }

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {
 protected:
  TempDir dir;
};

TEST_P(NoDisplayTest, ShowReportsItOnceAndExitsWith2) {
  // The music is there, so that the display's failure is the one thing said.
  fs::copy_file(makeMp3("synth 30 whitenoise vol 0.8"), dir.path() / kMusicFileName);
  // A valid runtime directory without a Wayland socket, so that only the show itself speaks.
  std::map<std::string, std::string> environment{{"SDL_AUDIODRIVER", "dummy"}, {"XDG_RUNTIME_DIR", dir.path().string()}};
  fs::path program = showBinary();
  std::vector<std::string> arguments;
  if (GetParam().unsetDisplay) {
    program = "/usr/bin/env";
    arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", showBinary().string()};
  } else {
    environment["DISPLAY"] = deadDisplay();
  }
  ShowProcess show(dir.path(), environment, program, arguments);
  expectReportedOnceWithExit2(show);
  // The program's name once, then the reason.
  EXPECT_EQ(show.standardError().rfind("morvek: cannot show the settings window: ", 0), 0u)
      << "stderr: " << show.standardError();
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"DisplayUnset", true}, NoDisplayCase{"DeadDisplay", false}),
                         [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return info.param.name; });

// --- the display and the window during the show ----------------------------------------------

class DuringTheShowTest : public ShowRunTest {
 protected:
  void SetUp() override { fs::copy_file(makeMp3("synth 30 whitenoise vol 0.8"), musicPath()); }
};

TEST_F(DuringTheShowTest, LosingTheDisplayIsReportedOnceAndExitsWith2) {
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  // The X server drops the show's connection, as it does when the display goes away.
  ASSERT_EQ(runCommand("xdotool windowkill " + window).exitCode, 0);
  expectReportedOnceWithExit2(show);
}

TEST_F(DuringTheShowTest, WindowClosedByTheWindowManagerEndsLikeEscape) {
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  ASSERT_TRUE(requestClose(window));
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
  EXPECT_TRUE(windowsNamed("morvek").empty());
}

TEST_F(DuringTheShowTest, FloodOfKeysIsIgnoredAndEscapeStillEnds) {
  constexpr int kRounds = 250;
  const std::vector<std::string> keys = {"a", "z", "1", "space", "Return", "Tab", "BackSpace", "Left", "F5",
                                         "shift+q", "ctrl+c", "alt+x", "Delete", "KP_Enter", "Pause", "q"};
  std::string command = "xdotool key --clearmodifiers --delay 0";
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& key : keys) {
      command += ' ';
      command += key;
    }
  }

  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  ASSERT_EQ(runCommand("xdotool windowfocus --sync " + window + " && " + command).exitCode, 0);
  EXPECT_EQ(show.waitForExit(1s), std::nullopt) << "the key flood ended the show; stderr: " << show.standardError();
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::e2e
