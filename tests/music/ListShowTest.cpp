// The desktop show with a list of music: named one by one, as a folder or as a playlist, each
// track once and the show ending by itself; loop, Right and Left, shuffle, tracks that cannot
// play, and a dropped folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileDrop.h"
#include "Fixtures.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kNotSound[] = "not a sound file the show can play";
constexpr int kExitFailed = 2;

/// A WAV of `soxSynth`, made once per test run.
fs::path wavOf(const std::string& soxSynth) {
  return cachedFixture("sox -n -r 44100 -c 2 -t wav \"$out\" " + soxSynth);
}
fs::path shortTone() { return wavOf("synth 2 sine 5383 vol 0.02"); }
fs::path longLoud() { return wavOf("synth 30 whitenoise vol 0.8"); }
fs::path longSoft() { return wavOf("synth 30 sine 5383 vol 0.02"); }
fs::path longSilence() { return wavOf("synth 30 sine 440 vol 0"); }

/// The lines of `text`, without their newlines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

class ListShowTest : public ShowRunTest {
 protected:
  /// Copies `fixture` to `relative` in the show's folder, making its folders.
  fs::path put(const fs::path& fixture, const std::string& relative) {
    const fs::path path = dir / relative;
    fs::create_directories(path.parent_path());
    fs::copy_file(fixture, path, fs::copy_options::overwrite_existing);
    return path;
  }
  /// Waits until the show has said `count` tracks on standard output; false on time-out.
  bool waitForTracks(ShowProcess& show, std::size_t count, std::chrono::seconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (linesOf(show.standardOutput()).size() < count) {
      if (std::chrono::steady_clock::now() > deadline || !show.running()) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  /// Presses `key` and waits for the track it starts to be said. The show's window has the
  /// focus already, and focusing it again can take a second: too long for the 3 s rule.
  void pressForTrack(ShowProcess& show, const std::string& key) {
    const std::size_t said = linesOf(show.standardOutput()).size();
    runCommand("xdotool key " + shellQuote(key) + " 2>/dev/null");
    ASSERT_TRUE(waitForTracks(show, said + 1)) << key << " started no track; " << show.standardOutput();
  }
};

struct EndCase {
  const char* name;
  std::vector<std::string> arguments;  //!< what is named, in the show's folder
  std::string standardError;           //!< all of it; $DIR stands for the show's folder
  const char* firstLabel = "1 first.wav";  //!< how the first track, which has no tags, is named
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class ThreeTracksTest : public ListShowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ThreeTracksTest, EachPlaysOnceInOrderAndTheShowEndsByItselfWith0) {
  // Names in natural order, which byte order would put as "1", "10", "2".
  for (const char* name : {"music/1 first.wav", "music/2 second.wav", "music/10 third.wav"}) put(shortTone(), name);
  std::ofstream(dir / "music" / "cover.txt") << "not music, and skipped without a word\n";
  fs::create_directories(dir / "lists");
  std::ofstream(dir / "lists" / "mix.m3u8") << "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:2,First\r\n../music/1 first.wav\r\n"
                                               "gone.wav\r\nhttp://radio.example/live\r\n"
                                            << (dir / "music" / "2 second.wav").string()
                                            << "\r\n../music/10 third.wav\r\n";
  const EndCase& c = GetParam();
  ShowProcess show(dir.path(), environment, showBinary(), c.arguments);
  startShow(show);
  const auto started = std::chrono::steady_clock::now();
  // Six seconds of music from the settings window on, which came a moment before `started`.
  const std::optional<int> exitCode = show.waitForExit(15s);
  const auto lasted = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(exitCode.has_value()) << "the show did not end by itself; " << show.standardOutput();
  EXPECT_EQ(*exitCode, 0) << show.standardError();
  EXPECT_GT(lasted, 3s) << "the show ended before its music";
  // The first track has no tags: the playlist's #EXTINF names it where it has one.
  EXPECT_EQ(show.standardOutput(), std::string("track 1 of 3: ") + c.firstLabel +
                                       "\ntrack 2 of 3: 2 second.wav\ntrack 3 of 3: 10 third.wav\n");
  std::string expectedErrors = c.standardError;
  for (std::size_t at; (at = expectedErrors.find("$DIR")) != std::string::npos;) {
    expectedErrors.replace(at, 4, dir.path().string());
  }
  EXPECT_EQ(show.standardError(), expectedErrors);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ThreeTracksTest,
    ::testing::Values(EndCase{"NamedOneByOne", {"music/1 first.wav", "music/2 second.wav", "music/10 third.wav"}, ""},
                      EndCase{"AsAFolder", {"music"}, ""},
                      EndCase{"AsAPlaylistWithAMissingEntryAndAUrl",
                              {"lists/mix.m3u8"},
                              "morvek: skipped http://radio.example/live (line 5 of mix.m3u8): morvek plays "
                              "files, not URLs\n"
                              "morvek: cannot play lists/gone.wav (line 4 of mix.m3u8): gone.wav is not in $DIR/lists\n",
                              "First"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(ListShowTest, WithLoopTheListGoesOnIntoItsFirstTrack) {
  put(shortTone(), "a.wav");
  put(shortTone(), "b.wav");
  ShowProcess show(dir.path(), environment, showBinary(), {"a.wav", "b.wav"});
  // Sound has the focus first; two Tabs reach loop.
  const std::string window = startShow(show, {"Tab", "Tab", "space", "Return"});
  ASSERT_TRUE(waitForTracks(show, 3)) << show.standardOutput() << show.standardError();
  EXPECT_EQ(linesOf(show.standardOutput())[2], "track 1 of 2: a.wav");
  endWithEscape(show, window);
}

TEST_F(ListShowTest, RightIntoSilenceIsBlackAtOnceAndLeftWithinThreeSecondsGoesBack) {
  put(longLoud(), "1 loud.wav");
  put(longSilence(), "2 quiet.wav");
  ShowProcess show(dir.path(), environment, showBinary(), {"1 loud.wav", "2 quiet.wav"});
  const std::string window = startShow(show);
  expectFrame(Frame::kNoiseBand);

  runCommand("xdotool key Right 2>/dev/null");
  // The frames follow the new track from the next one on: a frame or two after the key.
  const auto pressed = std::chrono::steady_clock::now();
  Screenshot shot = takeScreenshot();
  while (!showsFrame(shot, Frame::kBlack) && std::chrono::steady_clock::now() - pressed < 250ms) {
    shot = takeScreenshot();
  }
  EXPECT_TRUE(showsFrame(shot, Frame::kBlack));
  ASSERT_TRUE(waitForTracks(show, 2));

  pressForTrack(show, "Left");
  EXPECT_EQ(linesOf(show.standardOutput()).back(), "track 1 of 2: 1 loud.wav");
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
}

TEST_F(ListShowTest, LeftAfterThreeSecondsRestartsTheTrackAndNEndsTheLast) {
  put(longSoft(), "a.wav");
  put(longLoud(), "b.wav");
  ShowProcess show(dir.path(), environment, showBinary(), {"a.wav", "b.wav"});
  const std::string window = startShow(show);
  pressForTrack(show, "n");
  std::this_thread::sleep_for(3500ms);
  pressForTrack(show, "Left");
  EXPECT_EQ(linesOf(show.standardOutput()).back(), "track 2 of 2: b.wav");
  expectFrame(Frame::kNoiseBand);
  pressKeys(window, {"n"});
  EXPECT_EQ(show.waitForExit(kExitTimeout), 0) << "Right on the last track ends the show";
}

TEST_F(ListShowTest, ShufflePlaysEachTrackOnceAndLeftRetracesIt) {
  const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav"};
  for (const std::string& name : names) put(longSoft(), name);
  std::vector<std::string> arguments = {"--shuffle"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ShowProcess show(dir.path(), environment, showBinary(), arguments);
  const std::string window = startShow(show);
  for (int i = 0; i < 3; ++i) pressForTrack(show, "Right");
  for (int i = 0; i < 3; ++i) pressForTrack(show, "Left");
  endWithEscape(show, window);

  const std::vector<std::string> said = linesOf(show.standardOutput());
  ASSERT_EQ(said.size(), 7u);
  std::vector<std::string> pass;
  for (int i = 0; i < 4; ++i) pass.push_back(said[i].substr(said[i].find(": ") + 2));
  std::vector<std::string> sorted = pass;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, names) << "each track once in a pass";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(said[4 + i], said[2 - i]) << "Left goes back through what was played";
}

TEST_F(ListShowTest, ATrackThatCannotPlayIsSkippedWithItsLine) {
  put(shortTone(), "a.wav");
  std::ofstream(dir / "b.wav") << "these are words, not music\n";
  put(shortTone(), "c.wav");
  ShowProcess show(dir.path(), environment, showBinary(), {"a.wav", "b.wav", "c.wav"});
  startShow(show);
  EXPECT_EQ(show.waitForExit(15s), 0) << show.standardError();
  EXPECT_EQ(show.standardError(), std::string("morvek: cannot play b.wav: ") + kNotSound + "\n");
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: a.wav\ntrack 2 of 2: c.wav\n");
}

TEST_F(ListShowTest, ThePictureGoesOnWhileLargeFilesThatCannotPlayAreTriedAndTheNextTrackFollows) {
  put(wavOf("synth 3 whitenoise vol 0.8"), "1 first.wav");
  put(wavOf("synth 12 whitenoise vol 0.8"), "2 second.wav");
  std::vector<std::string> names = {"1 first.wav", "2 second.wav"};
  // Zeros just under the size of a module, which the trial reads whole: each takes a while to refuse.
  for (const char* name : {"3 download.mp3", "4 download.mp3", "5 download.mp3", "6 download.mp3", "7 download.mp3"}) {
    std::ofstream(dir / name).close();
    fs::resize_file(dir / name, std::uintmax_t{60} << 20);
    names.push_back(name);
  }
  put(wavOf("synth 2 whitenoise vol 0.8"), "8 last.wav");
  names.push_back("8 last.wav");
  ShowProcess show(dir.path(), environment, showBinary(), names);
  startShow(show);

  // The loud noise differs from frame to frame: equal screenshots in a row are a picture standing
  // still. Watched from the first track until the second one's line, which waits for the trials.
  // The five trials on the frame loop's thread stood the picture still for some 50 screenshots; a
  // busy machine may hold a frame back for a few.
  constexpr int kMostEqualInARow = 8;
  int shots = 0;
  int equalInARow = 1;
  int mostEqualInARow = 1;
  Screenshot last = takeScreenshot();
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  while (linesOf(show.standardOutput()).size() < 2 && show.running() && std::chrono::steady_clock::now() < deadline) {
    Screenshot shot = takeScreenshot();
    ++shots;
    equalInARow = shot.rgb == last.rgb ? equalInARow + 1 : 1;
    mostEqualInARow = std::max(mostEqualInARow, equalInARow);
    last = std::move(shot);
  }
  ASSERT_TRUE(waitForTracks(show, 2, 10s)) << show.standardOutput() << show.standardError();
  EXPECT_GE(shots, 5) << "too few screenshots to tell";
  EXPECT_LE(mostEqualInARow, kMostEqualInARow) << "the picture stood still for " << mostEqualInARow << " screenshots";
  ASSERT_TRUE(waitForTracks(show, 3, 30s)) << show.standardOutput() << show.standardError();
  EXPECT_EQ(show.waitForExit(30s), 0) << show.standardError();
  EXPECT_EQ(show.standardOutput(), "track 1 of 8: 1 first.wav\ntrack 2 of 3: 2 second.wav\ntrack 3 of 3: 8 last.wav\n");
  std::string refusals;
  for (int i = 3; i <= 7; ++i) {
    refusals += "morvek: cannot play " + std::to_string(i) + " download.mp3: " + kNotSound + "\n";
  }
  EXPECT_EQ(show.standardError(), refusals);
}

TEST_F(ListShowTest, NoneThatCanPlayIsRefusedWith2BeforeTheSettingsWindow) {
  std::ofstream(dir / "a.mp3") << "these are words, not music\n";
  std::ofstream(dir / "list.m3u") << "a.mp3\nmissing.ogg\n";
  // Without a display the refusal's box falls back to standard error, where it can be read.
  ShowProcess show(dir.path(), {{"SDL_AUDIODRIVER", "dummy"}}, "/usr/bin/env",
                   {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", showBinary().string(), "list.m3u", "a.mp3"});
  EXPECT_EQ(show.waitForExit(kExitTimeout), kExitFailed);
  // Each refusal says where the list named the file.
  EXPECT_EQ(show.standardError(), std::string("morvek: none of the named music can be played\n") +
                                      "cannot play a.mp3 (line 1 of list.m3u): " + kNotSound + "\n" +
                                      "cannot play missing.ogg (line 2 of list.m3u): missing.ogg is not in " +
                                      dir.path().string() + "\n" + "cannot play a.mp3: " + kNotSound + "\n");
  EXPECT_EQ(show.standardOutput(), "");
}

TEST_F(ListShowTest, ADroppedFolderBecomesTheListAndPlaysFromItsFirstTrack) {
  TempDir elsewhere;
  for (const auto& [fixture, name] : {std::pair{longSoft(), "1 soft.wav"}, std::pair{longLoud(), "2 loud.wav"}}) {
    fs::create_directories(elsewhere / "album");
    fs::copy_file(fixture, elsewhere / "album" / name);
  }
  ShowProcess show(dir.path(), environment);  // no demo track: silent and black
  const std::string window = startShow(show);
  ASSERT_EQ(dropFile(window, elsewhere / "album"), DropOutcome::kFinished) << show.standardError();
  ASSERT_TRUE(waitForTracks(show, 1));
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: 1 soft.wav\n");
  expectFrame(Frame::kGreyBar);
  pressForTrack(show, "Right");
  expectFrame(Frame::kNoiseBand);
  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::e2e
