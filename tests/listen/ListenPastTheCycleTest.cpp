// The show listening to a private PulseAudio server has no cycle: it is still running well
// after the 120 seconds that end a show of the default music, and then still follows what plays.
#include <gtest/gtest.h>

#include <chrono>

#include "Desktop.h"
#include "PulseServer.h"
#include "ShowProcess.h"
#include "ShowRun.h"

namespace morvek::listen {
namespace {

using namespace std::chrono_literals;

class ListenPastTheCycleTest : public e2e::ShowRunTest {
 protected:
  PulseServer server{ServerKind::kPulseAudio};
};

TEST_F(ListenPastTheCycleTest, StillRunningAfter125SecondsAndTheBandFollowsWhatPlaysThen) {
  e2e::ShowProcess show(dir.path(), environment, e2e::showBinary(), {"--listen=lab.monitor"});
  const std::string window = startShow(show);
  // Counted from the settings window's OK, which startShow answered a moment ago.
  ASSERT_TRUE(test::holdsFor([&] { return show.running(); }, 125s, 1s))
      << "the show ended by itself; " << show.standardError();
  const e2e::ShowProcess player(dir.path(), environment, "/usr/bin/paplay",
                                {"--device=lab", makeWav(dir.path(), "loud.wav", "synth 30 whitenoise vol 0.8").string()});
  expectFrame(e2e::Frame::kNoiseBand);
  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::listen
