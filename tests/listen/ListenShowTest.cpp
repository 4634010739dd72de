// The real show listening to a private sound server, PulseAudio and PipeWire each: what another
// program plays reaches the frames, the show follows the default output, a lost sink turns them
// black until it is back, and sources that cannot be heard are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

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

ServerKind kindOf(ServerKind kind) { return kind; }
template <class Case>
ServerKind kindOf(const std::tuple<ServerKind, Case>& param) {
  return std::get<0>(param);
}

const auto kServers = ::testing::Values(ServerKind::kPulseAudio, ServerKind::kPipeWire);

/// `Param` is the server, or the server and a case.
template <class Param>
class ListenShowBase : public e2e::ShowRunTest, public ::testing::WithParamInterface<Param> {
 protected:
  /// Plays `wav` into a null sink with paplay, as any other program would.
  std::unique_ptr<ShowProcess> play(const std::filesystem::path& wav, const std::string& sink = PulseServer::kSink) {
    return std::make_unique<ShowProcess>(dir.path(), environment, "/usr/bin/paplay",
                                         std::vector<std::string>{"--device=" + sink, wav.string()});
  }
  std::filesystem::path loudWav() { return makeWav(dir.path(), "loud.wav", "synth 30 whitenoise vol 0.8"); }
  std::string startLine() const { return "morvek: listening to " + server.monitorDescription() + "\n"; }

  PulseServer server{kindOf(this->GetParam())};
};

using ListenShowTest = ListenShowBase<ServerKind>;
INSTANTIATE_TEST_SUITE_P(Servers, ListenShowTest, kServers,
                         [](const auto& info) { return serverName(info.param); });

/// For a table of cases on each server: "server_case".
template <class Case>
std::string serverAndCase(const ::testing::TestParamInfo<std::tuple<ServerKind, Case>>& info) {
  return serverName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

struct HeardCase {
  const char* name;
  const char* option;
  const char* soxSynth;
  Frame expected;
};

using HeardSoundTest = ListenShowBase<std::tuple<ServerKind, HeardCase>>;

TEST_P(HeardSoundTest, WhatAnotherProgramPlaysShowsItsFrameAndTheShowSaysWhatItHears) {
  const HeardCase& c = std::get<1>(GetParam());
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {c.option});
  const std::string window = startShow(show);
  const auto player = play(makeWav(dir.path(), "sound.wav", c.soxSynth));
  std::this_thread::sleep_for(500ms);  // paplay starts and the sink plays it
  expectFrame(c.expected);
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), startLine());
}

INSTANTIATE_TEST_SUITE_P(
    Sound, HeardSoundTest,
    ::testing::Combine(kServers, ::testing::Values(HeardCase{"loud_noise_on_the_default_output_lights_the_band", "--listen",
                                "synth 30 whitenoise vol 0.8", Frame::kNoiseBand},
                      HeardCase{"loud_noise_on_the_named_monitor_lights_the_band", "--listen=lab.monitor",
                                "synth 30 whitenoise vol 0.8", Frame::kNoiseBand},
                      HeardCase{"silence_is_black", "--listen", "trim 0 30", Frame::kBlack})),
    serverAndCase<HeardCase>);

TEST_P(ListenShowTest, AGoneSinkTurnsTheFramesBlackWithOneLineAndTheBandReturnsWithIt) {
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
  EXPECT_EQ(linesWith(show.standardError(), "\n"), 2) << "more than the start and the loss: " << show.standardError();

  ASSERT_TRUE(server.loadSink());
  const auto player = play(loudWav());
  std::this_thread::sleep_for(1s);  // the next try, a second at most, then the sound
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
}

TEST_P(ListenShowTest, PlayerControlsShowTheSourceAsPlayingAndStopEndsTheShow) {
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {"--listen=lab.monitor"});
  startShow(show);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (e2e::playerctl("status") != "Playing" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(e2e::playerctl("status"), "Playing") << show.standardError();
  EXPECT_EQ(e2e::playerctl("metadata title"), server.monitorDescription());
  // Each call is answered in the frame that takes it, so the next question sees its outcome.
  e2e::playerctl("pause");
  EXPECT_EQ(e2e::playerctl("status"), "Playing") << "sound heard as it happens does not pause";
  e2e::playerctl("stop");
  EXPECT_EQ(show.waitForExit(e2e::kExitTimeout), 0);
  EXPECT_EQ(show.standardError(), startLine());
}

TEST_P(ListenShowTest, EscapeEndsTheShowWhileTheSourceIsGone) {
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

using RefusedSourceTest = ListenShowBase<std::tuple<ServerKind, RefusedCase>>;

TEST_P(RefusedSourceTest, ExitsWithCode2AndTheReasonBeforeTheSettingsWindow) {
  const RefusedCase& c = std::get<1>(GetParam());
  if (*c.serverAddress != '\0') environment["PULSE_SERVER"] = c.serverAddress;
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {c.option});
  EXPECT_EQ(show.waitForExit(e2e::kExitTimeout), 2);
  EXPECT_EQ(show.standardError(), c.message);
  EXPECT_TRUE(e2e::windowsNamed(e2e::kSettingsCaption).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RefusedSourceTest,
    ::testing::Combine(kServers, ::testing::Values(RefusedCase{"unknown_source_names_the_way_to_the_list", "--listen=no-such-source", "",
                                  "morvek: cannot listen to no-such-source: there is no such source; "
                                  "morvek --list-sources names them\n"},
                      RefusedCase{"no_sound_server", "--listen", "unix:/nonexistent/pulse/native",
                                  "morvek: cannot listen to the monitor of the default output: "
                                  "no sound server is running\n"})),
    serverAndCase<RefusedCase>);

TEST_P(ListenShowTest, ListSourcesNamesTheSinksMonitorWithItsDescription) {
  const e2e::CommandResult result = e2e::runCommand(e2e::shellQuote(e2e::showBinary().string()) + " --list-sources");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_NE(result.output.find("lab.monitor\t" + server.monitorDescription() + "\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.errors, "");
}

TEST_P(ListenShowTest, AnotherDefaultOutputMovesTheShowWithOneLineAndTheBandFollowsItsSound) {
  constexpr char kHeadphones[] = "headphones";
  ASSERT_TRUE(server.loadSink(kHeadphones));
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {"--listen"});
  const std::string window = startShow(show);
  const auto player = play(loudWav(), kHeadphones);
  std::this_thread::sleep_for(500ms);  // paplay starts and the sink plays it
  expectFrame(Frame::kBlack);
  ASSERT_TRUE(server.setDefaultSink(kHeadphones));
  std::this_thread::sleep_for(1s);  // within a second the show has moved
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), startLine() + "morvek: the default output changed; listening to " +
                                      server.monitorDescription(kHeadphones) + "\n");
}

TEST_P(ListenShowTest, ANamedSourceStaysWhenTheDefaultOutputChanges) {
  constexpr char kHeadphones[] = "headphones";
  ASSERT_TRUE(server.loadSink(kHeadphones));
  ShowProcess show(dir.path(), environment, e2e::showBinary(), {"--listen=lab.monitor"});
  const std::string window = startShow(show);
  const auto player = play(loudWav(), kHeadphones);
  ASSERT_TRUE(server.setDefaultSink(kHeadphones));
  std::this_thread::sleep_for(1500ms);
  expectFrame(Frame::kBlack);
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), startLine());
}

}  // namespace
}  // namespace morvek::listen
