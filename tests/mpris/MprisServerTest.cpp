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
#include "tracks/TagText.h"

namespace morvek::e2e {
namespace {

using namespace std::chrono_literals;
using test::runCommand;

/// Runs `command` while `server` answers the bus, as the frame loop would; the command's result.
test::CommandResult runWhileServing(MprisServer& server, std::vector<PlayerAction>& taken, const std::string& command) {
  // The command needs a thread of its own: its client waits for a reply, and the server answers
  // only from takeActions() on this one. The lambda may hold `command` by reference, since a
  // future from std::async waits for its thread even when it is destroyed early.
  std::future<test::CommandResult> result = std::async(std::launch::async, [&] { return runCommand(command); });
  while (result.wait_for(5ms) != std::future_status::ready) {
    for (const PlayerAction action : server.takeActions()) taken.push_back(action);
  }
  // An action can arrive between the last round of the loop and the command's end. Without this
  // last round it would turn up in the next call's `taken`.
  for (const PlayerAction action : server.takeActions()) taken.push_back(action);
  return result.get();
}

// The tags stay empty, so the title shown on the bus is the file name, which the waiting loop in
// the Quit test compares with.
PlayerStatus playing() {
  PlayerStatus status;
  status.trackSerial = 1;
  status.trackPlace = 1;
  status.fileName = "01 Intro.flac";
  status.abilities = {true, true, true, true};
  return status;
}

// `arguments` is busctl's type signature and then the values, as in "x 5000000" for one 64-bit
// integer. It goes to the shell unquoted. Standard error is joined to the output so that a test
// can read the text of an error reply.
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
  // Both servers live on this thread, so each needs its own takeActions() in every round. The list
  // is asked of the bus itself, so nothing has to serve while runCommand blocks.
  while (names.find(instance) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    first.takeActions();
    second.takeActions();
    names = runCommand("busctl --user list --acquired 2>&1").output;
  }
  // The space at the end matters: without it the longer instance name would match too, and the
  // test would pass with the plain name missing.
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
  // Checked before Quit, so that neither the polling, Seek nor OpenUri has left an action, and the
  // Stop below can only come from Quit.
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2", "Quit")).exitCode, 0);
  EXPECT_EQ(taken, std::vector<PlayerAction>{PlayerAction::Stop});
}

/// Serves `server` until playerctl sees its title, so that the name is ours; false after 10 s.
bool waitForPlayer(MprisServer& server, std::vector<PlayerAction>& taken) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Only the exit code counts here, not the title as in the test above, because the hostile cases
  // each show a different one. They compare the text afterwards.
  while (runWhileServing(server, taken, "playerctl -p morvek metadata title").exitCode != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

// iconv fails on the first malformed sequence, and a pipeline's exit code is that of its last
// command. printf gets the text as an argument to %s, so percent signs and backslashes in it stay
// as they are.
bool validUtf8(const std::string& text) {
  return runCommand("printf %s " + test::shellQuote(text) + " | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1").exitCode == 0;
}

// `name` becomes the end of the test's name, so it may hold only letters, digits and underscores,
// and no two cases may share one.
struct HostileStatus {
  const char* name;
  std::string fileName;
  TrackTags tags;
  std::string title;  //!< what playerctl shows
};

// Keeps googletest from printing the raw strings, which can be malformed or hundreds of thousands
// of bytes long.
void PrintTo(const HostileStatus& c, std::ostream* out) { *out << c.name; }

class MprisHostileTags : public testing::TestWithParam<HostileStatus> {};

// Whatever made the text (TagLib's reader, a file's name, the sound server's description of a
// source), the bus gets valid UTF-8: one bad string once made every client fail on the player.
TEST_P(MprisHostileTags, LeaveThePlayerReachableAndItsTextValid) {
  SessionBus bus;
  MprisServer server;
  PlayerStatus status = playing();
  status.fileName = GetParam().fileName;
  status.tags = GetParam().tags;
  server.show(status);
  std::vector<PlayerAction> taken;
  ASSERT_TRUE(waitForPlayer(server, taken)) << "playerctl could not handle the player";
  const test::CommandResult title = runWhileServing(server, taken, "playerctl -p morvek metadata title");
  EXPECT_EQ(title.output, GetParam().title + "\n");
  EXPECT_TRUE(validUtf8(runWhileServing(server, taken, "playerctl -p morvek metadata").output));
  // GetAll puts all the properties of the interface in one reply, so a single bad string would
  // spoil it even where the title alone reads well.
  const test::CommandResult getAll =
      runWhileServing(server, taken, busCall("org.freedesktop.DBus.Properties", "GetAll", "s org.mpris.MediaPlayer2.Player"));
  EXPECT_EQ(getAll.exitCode, 0) << getAll.output;
  EXPECT_EQ(runWhileServing(server, taken, "playerctl -p morvek status").output, "Playing\n");
  EXPECT_EQ(runWhileServing(server, taken, "playerctl -p morvek pause").exitCode, 0);
  EXPECT_EQ(taken, std::vector<PlayerAction>{PlayerAction::Pause});
}

using namespace std::string_literals;
const std::string kReplaced = "\uFFFD";

TrackTags titled(std::string title) {
  TrackTags tags;
  tags.title = std::move(title);
  return tags;
}

std::string longTitle() {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "\u00e9";
  return text;
}

// The limit counts characters, not bytes: with the two-byte é the result is kLongestTagText of
// them and then one ellipsis, which comes on top of the limit.
std::string capped(const std::string& character) {
  std::string text;
  for (std::size_t i = 0; i < kLongestTagText; ++i) text += character;
  return text + "\u2026";
}

// Each malformed byte gives its own U+FFFD: the overlong pair c0 af becomes two, the surrogate ed
// a0 80 three. A NUL becomes a space, and its literal needs the `s` suffix or the string would end
// at "One". "ab\xff" is split from "cd" because c and d would be read as further hex digits.
INSTANTIATE_TEST_SUITE_P(
    Strings, MprisHostileTags,
    testing::Values(HostileStatus{"InvalidUtf8Title", "a.mp3", {"ab\xff" "cd", "x\xfe", "y"}, "ab" + kReplaced + "cd"},
                    HostileStatus{"FileNameNotUtf8", "caf\xe9.mp3", {}, "caf" + kReplaced + ".mp3"},
                    HostileStatus{"Overlong", "a.mp3", titled("a\xc0\xaf"), "a" + kReplaced + kReplaced},
                    HostileStatus{"Surrogate", "a.mp3", titled("\xed\xa0\x80z"), kReplaced + kReplaced + kReplaced + "z"},
                    HostileStatus{"EmbeddedNul", "a.mp3", titled("One\0Two"s), "One Two"},
                    HostileStatus{"TwoHundredThousandCharacters", "a.mp3", titled(longTitle()), capped("\u00e9")}),
    [](const testing::TestParamInfo<HostileStatus>& info) { return std::string(info.param.name); });

TEST(MprisServer, APauseFromTheBusReadsPausedAsSoonAsTheCallReturns) {
  SessionBus bus;
  MprisServer server;
  server.show(playing());
  std::vector<PlayerAction> taken;
  ASSERT_TRUE(waitForPlayer(server, taken));
  // No show() after the call, as when the frame loop has not come round yet.
  EXPECT_EQ(runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2.Player", "Pause")).exitCode, 0);
  // The last status shown still said playing, so "Paused" can only come from the server applying
  // the call itself. PlayPause then starts from that state and turns it back to "Playing".
  EXPECT_EQ(runWhileServing(server, taken, "playerctl -p morvek status").output, "Paused\n");
  EXPECT_EQ(runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2.Player", "PlayPause")).exitCode, 0);
  EXPECT_EQ(runWhileServing(server, taken, "playerctl -p morvek status").output, "Playing\n");
  EXPECT_EQ(taken, (std::vector<PlayerAction>{PlayerAction::Pause, PlayerAction::PlayPause}));
}

TEST(MprisServer, LiveSoundStaysPlayingThroughAPauseItDoesNotTake) {
  SessionBus bus;
  MprisServer server;
  PlayerStatus live = playing();
  live.source = PlayerSource::Live;
  // Only the first ability is left. The Pause call below still succeeds, but the status must not
  // change as it does for a track in the test above.
  live.abilities = {true, false, false, false};
  server.show(live);
  std::vector<PlayerAction> taken;
  ASSERT_TRUE(waitForPlayer(server, taken));
  EXPECT_EQ(runWhileServing(server, taken, busCall("org.mpris.MediaPlayer2.Player", "Pause")).exitCode, 0);
  EXPECT_EQ(runWhileServing(server, taken, "playerctl -p morvek status").output, "Playing\n");
}

TEST(MprisServer, TheTrackIdNamesTheTracksPlaceInTheList) {
  SessionBus bus;
  MprisServer server;
  PlayerStatus status = playing();
  // Serial and place differ on purpose: with 1 and 1, as in playing(), an id built from the wrong
  // one would pass unnoticed.
  status.trackSerial = 7;  // the third track, started for the seventh time
  status.trackPlace = 3;
  server.show(status);
  std::vector<PlayerAction> taken;
  ASSERT_TRUE(waitForPlayer(server, taken));
  EXPECT_EQ(runWhileServing(server, taken, "playerctl -p morvek metadata mpris:trackid").output,
            "'/io/github/morvek/track/3'\n");
}

}  // namespace
}  // namespace morvek::e2e
