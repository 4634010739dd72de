// The MPRIS adapter itself on a private session bus: a second morvek beside the first, the root
// interface's Quit, and what cannot be done over the bus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "SessionBus.h"
#include "mpris/MprisServer.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;
using test::runCommand;

/// Runs `command` while `server` answers the bus, as the frame loop would; the command's result.
test::CommandResult runWhileServing(MprisServer& server, std::vector<PlayerAction>& taken, const std::string& command) {
  std::future<test::CommandResult> result = std::async(std::launch::async, [&] { return runCommand(command); });
  while (result.wait_for(5ms) != std::future_status::ready) {
    for (const PlayerAction action : server.takeActions()) taken.push_back(action);
  }
  for (const PlayerAction action : server.takeActions()) taken.push_back(action);
  return result.get();
}

PlayerStatus playing() {
  PlayerStatus status;
  status.trackSerial = 1;
  status.fileName = "01 Intro.flac";
  status.abilities = {true, true, true, true};
  return status;
}

std::string busCall(const std::string& interface, const std::string& method, const std::string& arguments = "") {
  return "busctl --user call org.mpris.MediaPlayer2.morvek /org/mpris/MediaPlayer2 " + interface + " " + method +
         " " + arguments + " 2>&1";
}

TEST(MprisServer, ASecondMorvekTakesANameOfItsOwnBesideTheFirst) {
  SessionBus bus;
  MprisServer first;
  MprisServer second;
  first.show(playing());
  first.takeActions();
  second.show(playing());
  const std::string instance = "org.mpris.MediaPlayer2.morvek.instance" + std::to_string(getpid());
  std::string names;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (names.find(instance) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    first.takeActions();
    second.takeActions();
    names = runCommand("busctl --user list --acquired 2>&1").output;
  }
  EXPECT_NE(names.find("org.mpris.MediaPlayer2.morvek "), std::string::npos) << names;
  EXPECT_NE(names.find(instance), std::string::npos) << names;
}

TEST(MprisServer, QuitStopsTheShowAndWhatTheBusCannotDoIsSaidOrIgnored) {
  SessionBus bus;
  MprisServer server;
  server.show(playing());
  std::vector<PlayerAction> taken;
  // The name is ours once the bus has answered; playerctl's title says so.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (runWhileServing(server, taken, "playerctl -p morvek metadata title").output != "01 Intro.flac\n") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the player never came";
  }
  EXPECT_EQ(runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2.Player", "Seek", "x 5000000")).exitCode, 0)
      << "Seek does nothing where CanSeek is false";
  const test::CommandResult openUri =
      runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2.Player", "OpenUri", "s file:///tmp/x.mp3"));
  EXPECT_NE(openUri.exitCode, 0);
  EXPECT_NE(openUri.output.find("morvek plays the music it was started with"), std::string::npos) << openUri.output;
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2", "Quit")).exitCode, 0);
  EXPECT_EQ(taken, std::vector<PlayerAction>{PlayerAction::Stop});
}

}  // namespace
}  // namespace morvek::e2e
