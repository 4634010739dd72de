// The listening player against a private sound server, PulseAudio and PipeWire each: what it
// records, what it refuses, how it loses and finds its source again, and how it follows the
// default output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <thread>

#include "PulseServer.h"
#include "ShowProcess.h"
#include "pulse/PulseListener.h"
#include "pulse/PulseSources.h"

namespace morvek::listen {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kToneBin = 46;  //!< 1 kHz lies at 46.4 bins of 21.5 Hz
constexpr float kToneLevel = 0.1f;    //!< a half-scale sine reads about 0.25 there through the window
constexpr auto kSoundArrives = 5s;    //!< bound for a loaded machine; it takes some 50 ms when idle

bool showsTheTone(const SpectrumBuffer& spectrum) {
  const auto peak = std::max_element(spectrum.begin(), spectrum.end());
  const auto bin = static_cast<std::size_t>(peak - spectrum.begin());
  return *peak > kToneLevel && bin + 1 >= kToneBin && bin <= kToneBin + 1;
}

bool isSilent(const SpectrumBuffer& spectrum) {
  return std::all_of(spectrum.begin(), spectrum.end(), [](float magnitude) { return magnitude == 0.0f; });
}

/// Plays the 1 kHz tone into a sink, as any other program would.
std::unique_ptr<e2e::ShowProcess> playTone(const test::TempDir& dir, const std::string& sink = PulseServer::kSink) {
  const std::filesystem::path wav = dir.path() / "tone.wav";
  if (!std::filesystem::exists(wav)) makeWav(dir.path(), "tone.wav", "synth 20 sine 1000 vol 0.5");
  return std::make_unique<e2e::ShowProcess>(dir.path(), std::map<std::string, std::string>{}, "/usr/bin/paplay",
                                            std::vector<std::string>{"--device=" + sink, wav.string()});
}

const auto kServers = ::testing::Values(ServerKind::kPulseAudio, ServerKind::kPipeWire);

class PulseListenerTest : public ::testing::TestWithParam<ServerKind> {
 public:
  /// What the server says of its default and its sources now, and the lab's logs: why a listener that should have
  /// followed the default did not.
  std::string serverState() const {
    return "the server now:\n" + test::runCommand("timeout 5 pactl info 2>&1").output + server.sources() +
           server.logs();
  }

  /// Captures about every 10 ms, as frames would, until `holds` is true of a capture or time is up.
  static bool captureUntil(PulseListener& listener, const std::function<bool(const SpectrumBuffer&)>& holds,
                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    SpectrumBuffer spectrum{};
    do {
      spectrum.fill(-1.0f);
      if (listener.captureSpectrum(spectrum) && holds(spectrum)) return true;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

 protected:
  std::unique_ptr<e2e::ShowProcess> playTone(const std::string& sink = PulseServer::kSink) {
    return listen::playTone(dir, sink);
  }

  PulseServer server{GetParam()};
  test::TempDir dir;
};

std::string serverTestName(const ::testing::TestParamInfo<ServerKind>& info) { return serverName(info.param); }

INSTANTIATE_TEST_SUITE_P(Servers, PulseListenerTest, kServers, serverTestName);

class ListenedSourceTest : public ::testing::TestWithParam<std::tuple<ServerKind, const char*>> {
 protected:
  PulseServer server{std::get<0>(GetParam())};
  test::TempDir dir;
};

TEST_P(ListenedSourceTest, HearsWhatAnotherProgramPlaysIntoTheSinkAndSaysWhatItIs) {
  PulseListener listener(std::get<1>(GetParam()));
  const PulseListener::StartResult started = listener.start();
  ASSERT_TRUE(started.recording) << started.reason;
  EXPECT_EQ(started.description, server.monitorDescription());
  const auto player = playTone(dir);
  EXPECT_TRUE(PulseListenerTest::captureUntil(listener, showsTheTone, kSoundArrives));
}

INSTANTIATE_TEST_SUITE_P(Sources, ListenedSourceTest,
                         ::testing::Combine(kServers, ::testing::Values(PulseServer::kMonitor, kDefaultMonitor)),
                         [](const auto& info) {
                           return serverName(std::get<0>(info.param)) + "_" +
                                  (std::get<1>(info.param) == kDefaultMonitor ? "default_monitor" : "monitor_by_name");
                         });

TEST_P(PulseListenerTest, OnceThePlayerStopsTheSpectrumIsAllZero) {
  PulseListener listener(PulseServer::kMonitor);
  ASSERT_TRUE(listener.start().recording);
  {
    const auto player = playTone();
    ASSERT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives));
  }
  // The sink goes on with silence, which has to replace the tone in the window.
  EXPECT_TRUE(captureUntil(listener, isSilent, 2s));
  // Silence recorded afterwards stays all zero, capture after capture.
  EXPECT_FALSE(captureUntil(listener, [](const SpectrumBuffer& s) { return !isSilent(s); }, 300ms))
      << "silence recorded later is not all zero";
}

TEST_P(PulseListenerTest, ASuspendedSinkIsSilenceNotItsLastSound) {
  PulseListener listener(PulseServer::kMonitor);
  ASSERT_TRUE(listener.start().recording);
  const auto player = playTone();
  ASSERT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives));
  ASSERT_EQ(test::runCommand(std::string("timeout 5 pactl suspend-sink ") + PulseServer::kSink + " 1").exitCode, 0);
  EXPECT_TRUE(captureUntil(listener, isSilent, 2s));
}

TEST_P(PulseListenerTest, AnUnknownSourceIsRefusedAsSuch) {
  PulseListener listener("no-such-source");
  const PulseListener::StartResult started = listener.start();
  EXPECT_FALSE(started.recording);
  EXPECT_TRUE(started.unknownSource);
  EXPECT_EQ(started.reason, "there is no such source");
}

TEST_P(PulseListenerTest, TheSinksMonitorIsListedByNameWithItsDescription) {
  const SoundSourceList list = listSoundSources();
  ASSERT_EQ(list.failure, "");
  const auto monitor = std::find_if(list.sources.begin(), list.sources.end(),
                                    [](const SoundSource& source) { return source.name == PulseServer::kMonitor; });
  ASSERT_NE(monitor, list.sources.end()) << server.sources();
  EXPECT_EQ(monitor->description, server.monitorDescription());
}

TEST_P(PulseListenerTest, GoesSilentWhileTheSinkIsGoneAndHearsItAgainWhenItIsBack) {
  // A second sink for the server to move a stream to, and sound in it: the listener must not follow.
  constexpr char kOtherSink[] = "elsewhere";
  ASSERT_TRUE(server.loadSink(kOtherSink));
  PulseListener listener(PulseServer::kMonitor);
  ASSERT_TRUE(listener.start().recording);
  {
    const auto player = playTone();
    ASSERT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives));
    ASSERT_TRUE(server.unloadSink());
    EXPECT_TRUE(captureUntil(listener, isSilent, 2s)) << "the last sound heard lingers";
  }
  {
    // Gone for more than one try: every capture meanwhile is silence.
    const auto otherPlayer = playTone(kOtherSink);
    EXPECT_FALSE(captureUntil(listener, [](const SpectrumBuffer& s) { return !isSilent(s); }, 1500ms))
        << "heard another sink while its own was gone";
  }
  ASSERT_TRUE(server.loadSink());
  const auto player = playTone();
  EXPECT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives)) << "no sound after the sink came back";
}

TEST_P(PulseListenerTest, FollowsTheDefaultOutputToAnotherSink) {
  constexpr char kOtherSink[] = "headphones";
  ASSERT_TRUE(server.loadSink(kOtherSink));
  PulseListener listener(kDefaultMonitor);
  ASSERT_TRUE(listener.start().recording);
  const auto player = playTone(kOtherSink);
  EXPECT_FALSE(captureUntil(listener, showsTheTone, 700ms)) << "heard a sink that is not the default";
  ASSERT_TRUE(server.setDefaultSink(kOtherSink));
  EXPECT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives)) << "did not follow the default output; "
                                                                    << serverState();
}

TEST_P(PulseListenerTest, WhenTheDefaultOutputGoesItFollowsTheServersNextDefault) {
  // Headphones unplugged: the server falls back to the speakers, and so does the show.
  constexpr char kSpeakers[] = "speakers";
  ASSERT_TRUE(server.loadSink(kSpeakers));
  PulseListener listener(kDefaultMonitor);
  ASSERT_TRUE(listener.start().recording);
  ASSERT_TRUE(server.unloadSink());
  const auto player = playTone(kSpeakers);
  EXPECT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives)) << "did not follow to the next default; "
                                                                    << serverState();
}

TEST_P(PulseListenerTest, ANamedSourceStaysWhenTheDefaultOutputChanges) {
  constexpr char kOtherSink[] = "headphones";
  ASSERT_TRUE(server.loadSink(kOtherSink));
  PulseListener listener(PulseServer::kMonitor);
  ASSERT_TRUE(listener.start().recording);
  {
    const auto player = playTone(kOtherSink);
    ASSERT_TRUE(server.setDefaultSink(kOtherSink));
    EXPECT_FALSE(captureUntil(listener, showsTheTone, 1500ms)) << "moved to the new default output";
  }
  const auto player = playTone();
  EXPECT_TRUE(captureUntil(listener, showsTheTone, kSoundArrives)) << "no longer hears its own source";
}

TEST_P(PulseListenerTest, ADelayShowsEachOnsetThatMuchLater) {
  // Two listeners on one source get the same sound at the same moments: only the delay differs.
  // Each onset is seen somewhere between two looks, so each shift is known only within the looks
  // around it; a look that a busy machine makes late widens that span instead of moving the
  // shift. Most onsets' spans must hold the delay within a frame.
  constexpr auto kDelay = 200ms;
  constexpr auto kFrame = 16667us;  // one frame at 60 Hz
  constexpr std::size_t kOnsets = 7;
  PulseListener now(PulseServer::kMonitor);
  PulseListener later(PulseServer::kMonitor, kDelay);
  ASSERT_TRUE(now.start().recording);
  ASSERT_TRUE(later.start().recording);
  // 0.3 s of tone, 0.5 s of silence: the delayed tone is gone again before the next onset.
  const std::filesystem::path bursts = makeWav(dir.path(), "bursts.wav", "synth 0.3 sine 1000 vol 0.5 pad 0 0.5 repeat 6");
  const e2e::ShowProcess player(dir.path(), {}, "/usr/bin/paplay",
                                {std::string("--device=") + PulseServer::kSink, bursts.string()});
  struct Span {
    std::chrono::microseconds shortest, longest;
  };
  std::vector<Span> shifts;
  using Clock = std::chrono::steady_clock;
  Clock::time_point nowSawAfter{};   //!< the look before the one where the undelayed listener showed the onset
  Clock::time_point nowSawBy{};      //!< that look
  bool timing = false;  //!< the undelayed listener shows an onset the delayed one has yet to show
  bool armed = true;    //!< both show silence since the last onset was timed
  Clock::time_point lastLook = Clock::now();
  const auto deadline = Clock::now() + 5600ms + kSoundArrives;  // the bursts last 5.6 s
  SpectrumBuffer spectrum{};
  while (shifts.size() < kOnsets && Clock::now() < deadline) {
    const bool nowHears = now.captureSpectrum(spectrum) && showsTheTone(spectrum);
    const bool laterHears = later.captureSpectrum(spectrum) && showsTheTone(spectrum);
    const auto look = Clock::now();
    if (armed && !timing && nowHears && !laterHears) {
      nowSawAfter = lastLook;
      nowSawBy = look;
      timing = true;
    }
    if (timing && laterHears) {
      using std::chrono::duration_cast;
      using std::chrono::microseconds;
      shifts.push_back({duration_cast<microseconds>(lastLook - nowSawBy), duration_cast<microseconds>(look - nowSawAfter)});
      timing = false;
      armed = false;
    }
    if (!nowHears && !laterHears) armed = true;
    lastLook = look;
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GE(shifts.size(), 5u) << "too few onsets showed";
  std::size_t holding = 0;
  std::string all;
  for (const Span& shift : shifts) {
    holding += shift.shortest < kDelay + kFrame && shift.longest > kDelay - kFrame;
    all += std::to_string(shift.shortest.count()) + ".." + std::to_string(shift.longest.count()) + " us  ";
  }
  EXPECT_GT(2 * holding, shifts.size()) << all;
}

class PulseListenerServerRestart : public ::testing::TestWithParam<ServerKind> {};

INSTANTIATE_TEST_SUITE_P(Servers, PulseListenerServerRestart, kServers, serverTestName);

TEST_P(PulseListenerServerRestart, GoesSilentWhenTheServerStopsAndHearsTheNextOne) {
  test::TempDir dir;
  const auto play = [&] { return playTone(dir); };
  auto server = std::make_unique<PulseServer>(GetParam());
  PulseListener listener(kDefaultMonitor);
  ASSERT_TRUE(listener.start().recording);
  {
    const auto player = play();
    ASSERT_TRUE(PulseListenerTest::captureUntil(listener, showsTheTone, kSoundArrives));
    server.reset();
    EXPECT_TRUE(PulseListenerTest::captureUntil(listener, isSilent, 2s));
  }
  // The next server is found where the environment says, as a restarted one would be.
  server = std::make_unique<PulseServer>(GetParam());
  const auto player = play();
  EXPECT_TRUE(PulseListenerTest::captureUntil(listener, showsTheTone, 2 * kSoundArrives));
}

TEST(PulseListenerWithoutAServer, SaysThatNoSoundServerIsRunning) {
  test::TempDir dir;
  setenv("PULSE_SERVER", ("unix:" + (dir.path() / "no-server").string()).c_str(), 1);
  PulseListener listener(kDefaultMonitor);
  const PulseListener::StartResult started = listener.start();
  const SoundSourceList list = listSoundSources();
  unsetenv("PULSE_SERVER");
  EXPECT_FALSE(started.recording);
  EXPECT_FALSE(started.unknownSource);
  EXPECT_EQ(started.reason, "no sound server is running");
  EXPECT_EQ(list.failure, "no sound server is running");
}

}  // namespace
}  // namespace morvek::listen
