// The loop box on the real binary: the show runs on past the end of its 120-second cycle until Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "Desktop.h"
#include "ShowProcess.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;

/// A little past one cycle, counted from the moment the show's window is seen.
constexpr auto kPastOneCycle = 125s;

TEST(LoopTest, LoopOnRunsPastTheCycleEndAndStillEndsOnEscapeWithZero) {
  XvfbServer server{1024, 768};
  TempDir dir;
  // No music: black frames are the cheapest show, and the cycle does not depend on the music.
  ShowProcess show(dir.path(), {{"SDL_AUDIODRIVER", "dummy"}});
  // Sound has the focus first; two Tabs reach loop.
  const std::optional<std::string> window = waitForShow(15s, {"Tab", "Tab", "space", "Return"});
  ASSERT_TRUE(window) << show.standardError();

  std::this_thread::sleep_for(kPastOneCycle);
  ASSERT_TRUE(show.running()) << "the show ended at the cycle end although loop was ticked; exit "
                              << show.waitForExit(0s).value_or(-1);
  EXPECT_FALSE(windowsNamed("morvek").empty());

  pressKeys(*window, {"Escape"});
  EXPECT_EQ(show.waitForExit(10s), 0) << show.standardError();
}

}  // namespace
}  // namespace morvek::e2e
