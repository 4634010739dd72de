// The show as a player: Space and K pause it, and the desktop's player controls (MPRIS, through
// playerctl on the test's own session bus) see its track and pause, resume, skip and stop it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "HostileTags.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStateTimeout = 10s;  //!< a state asked for that has not come by then never will
constexpr auto kStillFor = 400ms;    //!< long enough for many frames of a playing show

/// Loud white noise with tags (FLAC's, which SDL_mixer reads in full), so that every frame of it differs from the one before.
fs::path taggedNoise(const std::string& title) {
  // Two steps in one shell command: sox renders 30 seconds of noise to a WAV, then ffmpeg encodes
  // it with the tags. The title is quoted because it may hold spaces, as "Loud One" does. The
  // format is given with -f, so it does not depend on what the output file is called.
  return cachedFixture("sox -n -r 44100 -c 2 -t wav \"$work/noise.wav\" synth 30 whitenoise vol 0.8 && "
                       "ffmpeg -loglevel error -i \"$work/noise.wav\" -metadata title=" + shellQuote(title) +
                       " -metadata artist='The Testers' -metadata album='Fixtures' -f flac \"$out\"");
}

// The condition is tried before the clock is read, so it is tried at least once, and once more
// after the sleep in which the deadline passes. A slow condition can overrun the timeout, since
// the clock is read only between tries.
bool waitUntil(const std::function<bool()>& reached, std::chrono::milliseconds timeout = kStateTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reached()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Counts newlines, so a line still being written does not count yet.
std::size_t linesIn(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class PlayerControlsTest : public ShowRunTest {
 protected:
  // Overwriting matters where a test puts the same name twice in one folder, as the loop over
  // Space and K does; without it the second copy would throw.
  fs::path put(const fs::path& fixture, const std::string& name) {
    fs::copy_file(fixture, dir / name, fs::copy_options::overwrite_existing);
    return dir / name;
  }
  // No window is named, so the key goes to whichever has the focus: call this only after
  // startShow. The command's result is dropped, so a key that never arrived shows up as a later
  // wait timing out.
  static void press(const std::string& key) { runCommand("xdotool key " + shellQuote(key) + " 2>/dev/null"); }
};

// Each hostile title reaches standard output and the bus as the same valid UTF-8, and the player
// stays reachable: one bad tag once made every playerctl command fail.
TEST_F(PlayerControlsTest, HostileTitlesReachTheLineAndTheBusAsValidUtf8) {
  const fs::path noise = cachedFixture("sox -n -r 44100 -c 2 -t wav \"$work/noise.wav\" synth 30 whitenoise vol 0.8 && "
                                       "lame --quiet \"$work/noise.wav\" \"$out\"");
  // The sound is read once and written behind each title's tag, so the files differ only in their
  // tags.
  std::ifstream in(noise, std::ios::binary);
  const std::string sound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<test::HostileTitle> titles = test::hostileTitles();
  std::vector<std::string> names;
  for (const test::HostileTitle& title : titles) {
    names.push_back(std::string(title.name) + ".mp3");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the show starts.
    std::ofstream(dir / names.back(), std::ios::binary) << title.tag << sound;
  }
  ShowProcess show(dir.path(), environment, showBinary(), names);
  startShow(show);
  std::string expectedLines;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    expectedLines += "track " + std::to_string(i + 1) + " of " + std::to_string(titles.size()) + ": " + titles[i].shown + "\n";
    // The wait is for the exact number of lines so far: on the second title, i is 1 and two lines
    // must be out. Only then is the whole output compared, which also catches a change to an
    // earlier line.
    ASSERT_TRUE(waitUntil([&] { return linesIn(show.standardOutput()) == i + 1; })) << titles[i].name;
    EXPECT_EQ(show.standardOutput(), expectedLines) << titles[i].name;
    // The line and the bus are separate outputs, so the title is polled for here even though its
    // line is already out.
    EXPECT_TRUE(waitUntil([&] { return playerctl("metadata title") == titles[i].shown; })) << titles[i].name;
    EXPECT_EQ(playerctl("status"), "Playing") << titles[i].name;
    // Nothing is skipped after the last title, which leaves the show running for the stop below to
    // end.
    if (i + 1 < titles.size()) playerctl("next");
  }
  playerctl("stop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

TEST_F(PlayerControlsTest, PlayerctlSeesTheTitleAndPausesResumesSkipsAndStopsTheShow) {
  put(taggedNoise("Loud One"), "1.flac");
  put(taggedNoise("Loud Two"), "2.flac");
  ShowProcess show(dir.path(), environment, showBinary(), {"1.flac", "2.flac"});
  startShow(show);
  // Waits until the show answers on the bus as playing, so that the metadata below can be read
  // with single tries.
  ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Playing"; })) << show.standardError();
  EXPECT_EQ(playerctl("metadata title"), "Loud One");
  EXPECT_EQ(playerctl("metadata artist"), "The Testers");
  EXPECT_EQ(playerctl("metadata album"), "Fixtures");
  // MPRIS gives the length in microseconds: 30 s of noise is 30 x 1,000,000.
  EXPECT_EQ(playerctl("metadata mpris:length"), "30000000");
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: Loud One \u2014 The Testers\n");
  // What a desktop's controls hear of each change, from the signals alone.
  ShowProcess statusSignals(dir.path(), {}, "/usr/bin/playerctl", {"-p", "morvek", "--follow", "status"});
  ShowProcess titleSignals(dir.path(), {}, "/usr/bin/playerctl", {"-p", "morvek", "--follow", "metadata", "title"});
  // Each follower prints the current value first and then the changes. Both first values must be
  // out before the pause, or a follower that attached late would miss "Playing" and the exact
  // comparisons below would fail.
  ASSERT_TRUE(waitUntil([&] { return statusSignals.standardOutput() == "Playing\n"; }));
  ASSERT_TRUE(waitUntil([&] { return titleSignals.standardOutput() == "Loud One\n"; }));

  playerctl("pause");
  ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Paused"; }));
  EXPECT_TRUE(screenHoldsStill(kStillFor)) << "a paused show holds its last frame";
  const std::string pausedAt = playerctl("position");
  std::this_thread::sleep_for(kStillFor);
  EXPECT_EQ(playerctl("position"), pausedAt) << "the position stands still while paused";

  playerctl("play");
  ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Playing"; }));
  EXPECT_TRUE(framesMove(kStateTimeout));

  playerctl("next");
  ASSERT_TRUE(waitUntil([&] { return linesIn(show.standardOutput()) == 2; })) << show.standardOutput();
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: Loud One \u2014 The Testers\ntrack 2 of 2: Loud Two \u2014 The Testers\n");
  EXPECT_TRUE(waitUntil([] { return playerctl("metadata title") == "Loud Two"; }));
  EXPECT_TRUE(waitUntil([&] { return titleSignals.standardOutput() == "Loud One\nLoud Two\n"; }))
      << titleSignals.standardOutput();
  // The first value, the pause and the resume make three lines. The skip must add no fourth, such
  // as a short stop between the tracks.
  EXPECT_EQ(statusSignals.standardOutput(), "Playing\nPaused\nPlaying\n");

  playerctl("stop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
  EXPECT_EQ(show.standardError(), "");
}

TEST_F(PlayerControlsTest, SpaceAndKPauseAndResumeAList) {
  for (const char* key : {"space", "k"}) {
    put(taggedNoise("Loud One"), "1.flac");
    ShowProcess show(dir.path(), environment, showBinary(), {"1.flac"});
    const std::string window = startShow(show);
    // The picture must be seen moving first; otherwise a show that never drew a second frame would
    // pass for a paused one.
    ASSERT_TRUE(framesMove(kStateTimeout)) << key;
    press(key);
    ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Paused"; })) << key;
    EXPECT_TRUE(screenHoldsStill(kStillFor)) << key;
    press(key);
    ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Playing"; })) << key;
    EXPECT_TRUE(framesMove(kStateTimeout)) << key;
    // Each round ends its own show, so the next key's status is not answered by a player left over
    // from this one.
    endWithEscape(show, window);
  }
}

TEST_F(PlayerControlsTest, MediaKeysPauseResumeSkipAndStop) {
  put(taggedNoise("Loud One"), "1.flac");
  put(taggedNoise("Loud Two"), "2.flac");
  ShowProcess show(dir.path(), environment, showBinary(), {"1.flac", "2.flac"});
  startShow(show);
  // X's own names for the keys; SDL reports play and pause alike as its play key.
  press("XF86AudioPlay");
  ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Paused"; }));
  press("XF86AudioPause");
  ASSERT_TRUE(waitUntil([] { return playerctl("status") == "Playing"; }));
  press("XF86AudioNext");
  ASSERT_TRUE(waitUntil([&] { return linesIn(show.standardOutput()) == 2; }));
  // Pressed as soon as the second track's line is out. Left goes back only within a track's first
  // three seconds, and the third line expected below, track 1 again, needs the same step back.
  press("XF86AudioPrev");
  ASSERT_TRUE(waitUntil([&] { return linesIn(show.standardOutput()) == 3; }));
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: Loud One \u2014 The Testers\ntrack 2 of 2: Loud Two \u2014 The Testers\n"
                                   "track 1 of 2: Loud One \u2014 The Testers\n");
  press("XF86AudioStop");
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << show.standardError();
}

TEST_F(PlayerControlsTest, TheDefaultShowIgnoresSpaceAndStaysOffTheBus) {
  fs::copy_file(makeMp3("synth 30 whitenoise vol 0.8"), musicPath());
  ShowProcess show(dir.path(), environment);
  const std::string window = startShow(show);
  press("space");
  // The key has been read once the next frames are drawn; they go on changing.
  EXPECT_TRUE(framesMove(kStateTimeout));
  // One change between frames could satisfy the check above, so this one also asks that the
  // picture does not stand still for 400 ms.
  EXPECT_FALSE(screenHoldsStill(kStillFor));
  // The list covers every player on the bus, so this holds only while the test's session bus has
  // no other one.
  EXPECT_EQ(runCommand("playerctl -l 2>/dev/null").output, "") << "the default show is no player";
  endWithEscape(show, window);
  EXPECT_EQ(show.standardError(), "");
}

TEST_F(PlayerControlsTest, WithoutASessionBusOneLineSaysMprisIsOffAndTheListPlays) {
  put(taggedNoise("Loud One"), "1.flac");
  TempDir runtime;  // no bus socket where sd-bus looks for one without an address
  // env drops the bus address and points the runtime folder at the empty one, then becomes the
  // show. The folder is declared before the show and so outlives it.
  ShowProcess show(dir.path(), environment, "/usr/bin/env",
                   {"-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime.path().string(),
                    showBinary().string(), "1.flac"});
  const std::string window = startShow(show);
  EXPECT_TRUE(framesMove(kStateTimeout));
  press("space");
  // There is no bus to ask for "Paused", so the screen itself is polled, each try watching it for
  // 400 ms.
  EXPECT_TRUE(waitUntil([] { return screenHoldsStill(kStillFor); })) << "Space pauses without the bus";
  endWithEscape(show, window);
  // Read after the show has ended, so that a second line written late would be counted too.
  const std::string errors = show.standardError();
  EXPECT_EQ(linesIn(errors), 1u) << errors;
  EXPECT_TRUE(errors.starts_with("morvek: MPRIS is off: there is no session bus")) << errors;
  EXPECT_EQ(show.standardOutput(), "track 1 of 1: Loud One \u2014 The Testers\n");
}

}  // namespace
}  // namespace morvek::e2e
