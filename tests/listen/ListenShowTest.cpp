// The real show listening to a private PulseAudio server: what another program plays reaches the
// frames, a lost sink turns them black until it is back, and sources that cannot be heard are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Desktop.h"
#include "PulseServer.h"
#include "ShowProcess.h"
#include "ShowRun.h"

namespace morvek::listen {
namespace {

using namespace std::chrono_literals;
using e2e::Frame;
using e2e::ShowProcess;

constexpr auto kSourceGone = 1500ms;  //!< the frames are black well within this after the sink goes
constexpr char kLostLine[] = "morvek: stopped hearing lab.monitor: ";

/// Lines of `text` that contain `part`.
int linesWith(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ListenShowTest : public e2e::ShowRunTest {
 protected:
  /// Plays `wav` into the null sink with paplay, as any other program would.
  std::unique_ptr<ShowProcess> play(const std::filesystem::path& wav) {
    return std::make_unique<ShowProcess>(dir.path(), environment, "/usr/bin/paplay",
                                         std::vector<std::string>{std::string("--device=") + PulseServer::kSink,
                                                                  wav.string()});
  }
  std::filesystem::path loudWav() { return makeWav(dir.path(), "loud.wav", "synth 30 whitenoise vol 0.8"); }

  PulseServer server;
};

struct HeardCase {
  const char* name;
  const char* option;
  const char* soxSynth;
  Frame expected;
};

class HeardSoundTest : public ListenShowTest, public ::testing::WithParamInterface<HeardCase> {};

TEST_P(HeardSoundTest, WhatAnotherProgramPlaysShowsItsFrame) {
  const HeardCase& c = GetParam();
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {c.option});
  const std::string window = startShow(show);
  const auto player = play(makeWav(dir.path(), "sound.wav", c.soxSynth));
  std::this_thread::sleep_for(500ms);  // paplay starts and the sink plays it
  expectFrame(c.expected);
  endWithEscape(show, window);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, HeardSoundTest,
    ::testing::Values(HeardCase{"loud_noise_on_the_default_output_lights_the_band", "--listen",
                                "synth 30 whitenoise vol 0.8", Frame::kNoiseBand},
                      HeardCase{"loud_noise_on_the_named_monitor_lights_the_band", "--listen=lab.monitor",
                                "synth 30 whitenoise vol 0.8", Frame::kNoiseBand},
                      HeardCase{"silence_is_black", "--listen", "trim 0 30", Frame::kBlack}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListenShowTest, AGoneSinkTurnsTheFramesBlackWithOneLineAndTheBandReturnsWithIt) {
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {"--listen=lab.monitor"});
  const std::string window = startShow(show);
  {
    const auto player = play(loudWav());
    expectFrame(Frame::kNoiseBand);
    ASSERT_TRUE(server.unloadSink());
    std::this_thread::sleep_for(kSourceGone);
    expectFrame(Frame::kBlack);
  }
  // A few tries to record again have failed by now; they say nothing more.
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(show.running()) << show.standardError();
  EXPECT_EQ(linesWith(show.standardError(), kLostLine), 1) << show.standardError();
  EXPECT_EQ(linesWith(show.standardError(), "\n"), 1) << show.standardError();

  ASSERT_TRUE(server.loadSink());
  const auto player = play(loudWav());
  std::this_thread::sleep_for(1s);  // the next try, a second at most, then the sound
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
}

TEST_F(ListenShowTest, EscapeEndsTheShowWhileTheSourceIsGone) {
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {"--listen=lab.monitor"});
  const std::string window = startShow(show);
  ASSERT_TRUE(server.unloadSink());
  std::this_thread::sleep_for(kSourceGone);  // a try to record again is under way or due
  endWithEscape(show, window);
}

struct RefusedCase {
  const char* name;
  const char* option;
  const char* serverAddress;  //!< empty: the test's own server
  const char* message;
};

class RefusedSourceTest : public ListenShowTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSourceTest, ExitsWithCode2AndTheReasonBeforeTheSettingsWindow) {
  const RefusedCase& c = GetParam();
  if (*c.serverAddress != '\0') environment["PULSE_SERVER"] = c.serverAddress;
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {c.option});
  EXPECT_EQ(show.waitForExit(e2e::kExitTimeout), 2);
  EXPECT_EQ(show.standardError(), c.message);
  EXPECT_TRUE(e2e::windowsNamed(e2e::kSettingsCaption).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RefusedSourceTest,
    ::testing::Values(RefusedCase{"unknown_source_names_the_way_to_the_list", "--listen=no-such-source", "",
                                  "morvek: cannot listen to no-such-source: there is no such source; "
                                  "morvek --list-sources names them\n"},
                      RefusedCase{"no_sound_server", "--listen", "unix:/nonexistent/pulse/native",
                                  "morvek: cannot listen to the monitor of the default output: "
                                  "no sound server is running\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListenShowTest, ListSourcesNamesTheSinksMonitorWithItsDescription) {
  const e2e::CommandResult result = e2e::runCommand(e2e::shellQuote(e2e::showBinary().string()) + " --list-sources");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_NE(result.output.find("lab.monitor\tMonitor of Null Output\n"), std::string::npos) << result.output;
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace morvek::listen
