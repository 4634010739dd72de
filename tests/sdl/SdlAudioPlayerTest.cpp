// The SDL audio player on SDL's dummy driver: what it captures while it plays, muted or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "ShowProcess.h"
#include "sdl/SdlAudioPlayer.h"
#include "sdl/SdlServices.h"

namespace morvek {
namespace {

using namespace std::chrono_literals;

// max_element returns the first of equal maxima, so a spectrum of equal values, such as complete
// silence, reads as bin 0. A result of 0 therefore cannot be told from silence.
long peakOf(const SpectrumBuffer& spectrum) {
  return std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
}

/// Captures, as the show does once a frame, until `wanted` holds for the spectrum or a few
/// seconds pass; the last capture, none when nothing could be captured.
std::optional<SpectrumBuffer> captureOnce(SdlAudioPlayer& player,
                                          const std::function<bool(const SpectrumBuffer&)>& wanted) {
  // Only a successful capture is stored here. A later failed one does not erase what was seen, and
  // the optional stays empty only if no capture succeeded.
  std::optional<SpectrumBuffer> last;
  // The result of the wait is dropped, so the caller also gets a spectrum when `wanted` never
  // held. It has to check the returned spectrum itself.
  test::waitUntil(
      [&] {
        SpectrumBuffer spectrum{};
        if (!player.captureSpectrum(spectrum)) return false;
        last = spectrum;
        return wanted(spectrum);
      },
      5s, 16ms);
  return last;
}

/// Where the capture's loudest bin lies now; -1 when nothing was captured.
long peakBin(SdlAudioPlayer& player) {
  SpectrumBuffer spectrum{};
  // The -1 lies outside the bins, so a failed capture can never equal an expected bin and fails a
  // comparison just as a wrong tone does.
  return player.captureSpectrum(spectrum) ? peakOf(spectrum) : -1;
}

/// The capture's loudest bin once `wanted` holds for it, or the last one seen after a few seconds.
long peakBinOnce(SdlAudioPlayer& player, const std::function<bool(long)>& wanted) {
  // `wanted` is asked about the peak's position only. The level plays no part, so a faint tone
  // passes as well as a loud one.
  const std::optional<SpectrumBuffer> spectrum = captureOnce(player, [&](const auto& s) { return wanted(peakOf(s)); });
  return spectrum ? peakOf(*spectrum) : -1;
}

// The parameter says whether the player is muted. Tests on this fixture run once for each value,
// and both runs must capture the same thing.
class SdlAudioPlayerTest : public ::testing::TestWithParam<bool> {
 protected:
  // The final 1 overwrites a driver already named in the environment, so the test does not depend
  // on the setting it was started with.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  SdlLibrary sdl;
};

TEST_P(SdlAudioPlayerTest, CapturesTheToneThatPlaysWhetherMutedOrNot) {
  const bool muted = GetParam();
  // 2153.3 Hz is bin 100 exactly; amplitude 0.5 reads about 0.25 through the Hann window.
  const std::filesystem::path tone = e2e::makeMp3("synth 10 sine 2153.32 vol 0.5");
  SdlAudioPlayer player;
  ASSERT_TRUE(player.isExpectedEngine());
  player.initialise();
  player.openStream(tone.string());
  // Muting comes before the output starts, so the muted run has no audible stretch at its
  // beginning that could supply the tone.
  if (muted) player.mute();
  player.startOutput();
  player.playLooped();

  // Both the place and the level must fit: bin 100 as the peak, and a value from about 0.22 to
  // 0.28. One predicate serves the first wait and the later hold, so both ask for the same state.
  const auto toneAtItsLevel = [](const SpectrumBuffer& s) {
    return peakOf(s) == 100 && std::abs(s[100] - 0.25f) <= 0.03f;
  };
  const std::optional<SpectrumBuffer> spectrum = captureOnce(player, toneAtItsLevel);
  // This has to be an ASSERT, because the next lines dereference the optional, which is empty if
  // no capture succeeded within the wait.
  ASSERT_TRUE(spectrum) << "nothing was captured";
  // The wait may have timed out, so its condition is checked again here in two parts. A failure
  // then shows whether the bin or the level was wrong.
  EXPECT_EQ(peakOf(*spectrum), 100);
  EXPECT_NEAR((*spectrum)[100], 0.25f, 0.03f);
  // Reached, the level holds: a capture that only passed through it on the way does not count.
  EXPECT_TRUE(test::holdsFor(
      [&] {
        // A fresh buffer is used for each look, and a failed capture counts as a break in the
        // hold, so the music must keep playing for the whole half second.
        SpectrumBuffer now{};
        return player.captureSpectrum(now) && toneAtItsLevel(now);
      },
      500ms, 16ms));
  player.stop();
  player.free();
}

// This covers the whole fixture, including the TEST_P further down that replaces the music. The
// suffix is "audible" for false and "muted" for true.
INSTANTIATE_TEST_SUITE_P(Mute, SdlAudioPlayerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "muted" : "audible"; });

TEST(SdlAudioPlayer, CaptureFailsAndKeepsTheBufferWithoutMusic) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  SdlAudioPlayer player;
  player.initialise();
  player.openStream((dir.path() / "missing.mp3").string());
  // Playing is asked for although the open failed. The call must be harmless, and it must not make
  // the capture below succeed.
  player.playLooped();
  SpectrumBuffer spectrum;
  // The marker is not zero, so a capture that cleared the buffer before failing would be noticed.
  // 0.5 is exact in binary, which makes the == below reliable.
  spectrum.fill(0.5f);
  EXPECT_FALSE(player.captureSpectrum(spectrum));
  EXPECT_TRUE(std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == 0.5f; }));
}

TEST(SdlAudioPlayer, WithoutADeviceSaysWhyOnceHoweverManyCallsFail) {
  // SDL has no driver of this name, so opening the device fails whatever sound hardware the
  // machine has.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  SdlAudioPlayer player;
  ::testing::internal::CaptureStderr();
  player.initialise();
  // The second initialise fails as the first did. It and the calls after it each meet the missing
  // device, and together they may print one line.
  player.initialise();
  player.openStream((dir.path() / "missing.mp3").string());
  player.startOutput();
  player.playLooped();
  SpectrumBuffer spectrum{};
  EXPECT_FALSE(player.captureSpectrum(spectrum));
  player.stop();
  player.free();
  // The captured text is taken after stop and free, so a message printed while shutting down would
  // be counted too.
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Lines are counted by their newlines: 0 means the failure went unmentioned or unterminated, 2
  // or more that it was repeated.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(said.starts_with("morvek: no sound: ")) << said;
  EXPECT_NE(said.find("no-such-driver"), std::string::npos) << "SDL's reason names the driver: " << said;
}

TEST_P(SdlAudioPlayerTest, ReplacedMusicIsWhatIsCapturedAndAnUnplayableOneChangesNothing) {
  // 2153.3 Hz is bin 100; 5383.3 Hz is bin 250.
  const std::filesystem::path first = e2e::makeMp3("synth 10 sine 2153.32 vol 0.5");
  const std::filesystem::path second = e2e::makeMp3("synth 10 sine 5383.3 vol 0.5");
  e2e::TempDir dir;
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // player is given the file.
  std::ofstream(dir / "notes.mp3") << "these are words, not music\n";
  SdlAudioPlayer player;
  ASSERT_TRUE(player.isExpectedEngine());
  player.initialise();
  ASSERT_TRUE(player.openStream(first.string()).playable);
  if (GetParam()) player.mute();
  player.startOutput();
  player.playLooped();
  // The first tone must be seen before the swap. Otherwise a peak at bin 250 would not prove that
  // playing music was replaced.
  EXPECT_EQ(peakBinOnce(player, [](long bin) { return bin == 100; }), 100);

  const MusicStatus replaced = player.replaceMusic(second.string());
  EXPECT_TRUE(replaced.playable) << replaced.reason;
  EXPECT_EQ(peakBinOnce(player, [](long bin) { return bin == 250; }), 250);

  // The file exists and has a music name, so only its content can be the reason for refusing it.
  const MusicStatus refused = player.replaceMusic((dir / "notes.mp3").string());
  EXPECT_FALSE(refused.playable);
  EXPECT_EQ(refused.reason, "not a sound file the show can play");
  // A failed capture gives -1 here, so this also fails if the refused file stopped the music
  // instead of leaving it playing.
  EXPECT_TRUE(test::holdsFor([&] { return peakBin(player) == 250; }, 800ms, 16ms))
      << "the music changed after a refused file";
  player.stop();
  player.free();
}

TEST(SdlAudioPlayer, MutingHoldsForMusicThatReplacesTheFirst) {
  // The folder is declared outside the inner block, so the device's file is still there when it is
  // read after SDL has shut down.
  e2e::TempDir dir;
  const std::filesystem::path output = dir / "device.raw";
  // SDL's disk driver writes the samples meant for the device to a file, which lets the test
  // inspect what would have been heard.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  {
    // The inner block ends the player and then SDL, in reverse order of declaration, before the
    // file is read.
    SdlLibrary sdl;
    SdlAudioPlayer player;
    player.initialise();
    ASSERT_TRUE(player.openStream(e2e::makeMp3("synth 10 sine 2153.32 vol 0.5").string()).playable);
    player.mute();
    player.startOutput();
    player.playLooped();
    // The first music has reached the device once its tone is captured.
    ASSERT_EQ(peakBinOnce(player, [](long bin) { return bin == 100; }), 100);
    ASSERT_TRUE(player.replaceMusic(e2e::makeMp3("synth 30 whitenoise vol 0.8").string()).playable);
    // Heard or not, the new music is analysed.
    EXPECT_GT(peakBinOnce(player, [](long bin) { return bin > 0 && bin != 100; }), 0);
    player.stop();
    player.free();
  }
  // The variable belongs to the whole process, so it is removed before other tests run.
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream device(output, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(device), {}};
  // An empty file would pass the check below, since a search in no bytes finds no nonzero one. The
  // size is therefore checked first.
  ASSERT_GT(written.size(), 0u) << "the disk driver wrote nothing";
  EXPECT_EQ(written.find_first_not_of('\0'), std::string::npos) << "a muted show made a sound";
}

struct StatusCase {
  const char* name;
  // Called inside the test with its own scratch folder, so nothing is created while the table is
  // being built. It returns the full path to open.
  std::function<std::string(const std::filesystem::path& folder)> make;  //!< returns the file's name
  std::string reason;  //!< empty: playable
};

// GoogleTest finds this overload through the argument's namespace and shows the case's name in
// place of the struct's raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

const StatusCase kStatusCases[] = {
    {"WavUnderTheMp3NamePlays",
     [](const std::filesystem::path& folder) {
       const auto wav = folder / "tone.mp3";
       // sox normally picks the format from the extension; `-t wav` overrides that, so the content
       // contradicts the name and the player has to go by the content.
       test::runCommand("sox -n -r 44100 -c 2 -t wav " + test::shellQuote(wav.string()) + " synth 2 sine 440");
       return wav.string();
     },
     ""},
    {"Folder", [](const std::filesystem::path& folder) { return folder.string(); }, "it is a folder"},
    {"Empty",
     [](const std::filesystem::path& folder) {
       std::ofstream(folder / "empty.ogg");
       return (folder / "empty.ogg").string();
     },
     "it is empty"},
    {"Fifo",
     [](const std::filesystem::path& folder) {
       // Nothing ever writes to this pipe, so an ordinary open for reading would block. The player
       // must find out what kind of file it is first.
       mkfifo((folder / "pipe.mp3").c_str(), 0600);
       return (folder / "pipe.mp3").string();
     },
     "it is not a regular file"},
    {"PathThroughAFile",
     [](const std::filesystem::path& folder) {
       // A plain file stands where a folder is needed. The lookup then fails differently from that
       // of a missing file, and the player must give a reason of its own for it.
       std::ofstream(folder / "file");
       return (folder / "file" / "song.mp3").string();
     },
     "a part of its path is not a folder"},
};

class SdlAudioPlayerStatusTest : public ::testing::TestWithParam<StatusCase> {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  SdlLibrary sdl;
};

TEST_P(SdlAudioPlayerStatusTest, OpeningSaysWhetherItPlaysAndWhyNotWithoutAWordOnStandardError) {
  e2e::TempDir dir;
  const std::string file = GetParam().make(dir.path());
  SdlAudioPlayer player;
  player.initialise();
  ::testing::internal::CaptureStderr();
  const MusicStatus status = player.openStream(file);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // An empty reason in the table means playable, so the flag and the text are checked against the
  // same field and cannot disagree.
  EXPECT_EQ(status.playable, GetParam().reason.empty());
  EXPECT_EQ(status.reason, GetParam().reason);
  player.free();
}

INSTANTIATE_TEST_SUITE_P(Files, SdlAudioPlayerStatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SdlAudioPlayer, WithoutADeviceAFileIsStillCheckedButNothingReplacesTheMusic) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  SdlAudioPlayer player;
  ::testing::internal::CaptureStderr();
  player.initialise();
  const std::filesystem::path music = e2e::makeMp3("synth 2 whitenoise vol 0.8");
  // The file is looked at even without a device, and the reason gives its bare name and its folder
  // separately.
  EXPECT_EQ(player.openStream((dir / "gone.mp3").string()).reason, "gone.mp3 is not in " + dir.path().string());
  EXPECT_TRUE(player.openStream(music.string()).playable) << "found and readable: the show runs silent with it";
  EXPECT_EQ(player.replaceMusic(music.string()).reason, "there is no sound device");
  // The folder is reported rather than the missing device, so the file's own fault takes
  // precedence when both apply.
  EXPECT_EQ(player.replaceMusic(dir.path().string()).reason, "it is a folder");
  ::testing::internal::GetCapturedStderr();
  player.free();
}

/// Polls the player as the show does once a frame until it reports something other than
/// Playing, or `timeout` passes; Playing then.
TrackProgress nextProgress(SdlAudioPlayer& player, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The first report other than Playing is returned at once, so a caller that expects Ended
    // fails if NextStarted comes before it.
    if (const TrackProgress progress = player.trackProgress(); progress != TrackProgress::Playing) return progress;
    std::this_thread::sleep_for(16ms);
  }
  return TrackProgress::Playing;
}

TEST(SdlAudioPlayer, AQueuedTrackFollowsTheCurrentOneAndTheMusicEndsAfterTheLast) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  const auto wav = [&](const std::string& name, const std::string& synth) {
    const std::filesystem::path path = dir / name;
    test::runCommand("sox -n -r 44100 -c 2 -t wav " + test::shellQuote(path.string()) + " " + synth);
    return path.string();
  };
  // 2153.3 Hz is bin 100, 5383.3 Hz bin 250: the spectrum tells which track sounds.
  const std::string first = wav("first.wav", "synth 0.5 sine 2153.32 vol 0.5");
  const std::string second = wav("second.wav", "synth 0.7 sine 5383.3 vol 0.5");
  SdlAudioPlayer player;
  ASSERT_TRUE(player.isExpectedEngine());
  player.initialise();
  ASSERT_TRUE(player.openStream(first).playable);
  player.startOutput();
  player.playOnce();
  ASSERT_TRUE(player.queueTrack(second).playable);
  // A refused track must not push out the one already queued. The second track starting below
  // shows that it did not.
  EXPECT_EQ(player.queueTrack((dir / "gone.wav").string()).reason, "gone.wav is not in " + dir.path().string());

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(nextProgress(player, 2s), TrackProgress::NextStarted);
  // The first track lasts 500 ms, but part of it has played before the clock starts. The 300 ms
  // bound leaves 200 ms for that.
  EXPECT_GT(std::chrono::steady_clock::now() - started, 300ms) << "the first track was cut short";
  EXPECT_EQ(peakBinOnce(player, [](long bin) { return bin == 250; }), 250) << "the queued track sounds";
  // NextStarted is reported once for a change of track: had it been repeated, this call would
  // return it instead of Ended.
  EXPECT_EQ(nextProgress(player, 2s), TrackProgress::Ended) << "nothing was queued after the second track";
  // Ended, unlike NextStarted, stays: asking again gives the same answer.
  EXPECT_EQ(player.trackProgress(), TrackProgress::Ended);
  player.stop();
  player.free();
}

TEST(SdlAudioPlayer, EachTracksTagsFollowItWhetherOpenedPlayedOrStartedByTheQueue) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  const auto tagged = [&](const std::string& name, const std::string& title, double seconds) {
    const std::filesystem::path path = dir / name;
    // sox takes the FLAC format from the file's extension. The title is quoted because it holds a
    // space and a character outside ASCII.
    test::runCommand("sox -n -r 44100 -c 2 --comment " + test::shellQuote("Title=" + title) + " " +
                     test::shellQuote(path.string()) + " synth " + std::to_string(seconds) + " sine 440 vol 0.5");
    return path.string();
  };
  const std::string first = tagged("first.flac", "First \U0001F600", 0.5);
  const std::string second = tagged("second.flac", "Second", 0.7);
  SdlAudioPlayer player;
  ASSERT_TRUE(player.isExpectedEngine());
  player.initialise();
  ASSERT_TRUE(player.openStream(first).playable);
  // The tags are there as soon as the file is opened, before the output starts.
  EXPECT_EQ(player.trackTags().title, "First \U0001F600");
  player.startOutput();
  player.playOnce();
  ASSERT_TRUE(player.queueTrack(second).playable);
  // Read on the trial's thread, carried with the queued music, and handed over when the hook starts it.
  EXPECT_EQ(nextProgress(player, 2s), TrackProgress::NextStarted);
  EXPECT_EQ(player.trackTags().title, "Second");
  // The second track is 700,000 microseconds long and the first 500,000, so a bound of 600,000
  // shows that the length changed along with the title.
  EXPECT_GT(player.trackTags().lengthMicros, 600000);
  ASSERT_TRUE(player.playTrack(first).playable);
  EXPECT_EQ(player.trackTags().title, "First \U0001F600");
  player.stop();
  player.free();
}

TEST(SdlAudioPlayer, PlayingATrackForgetsTheQueuedOneAndTheFramesFollowItAtOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlLibrary sdl;
  e2e::TempDir dir;
  const std::filesystem::path loud = e2e::makeMp3("synth 10 sine 2153.32 vol 0.5");
  const std::filesystem::path silent = dir / "silent.wav";
  // The track is digital silence, so a peak captured after the change could only come from the old
  // music.
  test::runCommand("sox -n -r 44100 -c 2 -t wav " + test::shellQuote(silent.string()) + " synth 0.3 sine 440 vol 0");
  SdlAudioPlayer player;
  ASSERT_TRUE(player.isExpectedEngine());
  player.initialise();
  ASSERT_TRUE(player.openStream(loud.string()).playable);
  player.startOutput();
  player.playOnce();
  // The queued track is the loud one again. If it survived playTrack, it would start after the 0.3
  // s of silence and be reported as NextStarted.
  ASSERT_TRUE(player.queueTrack(loud.string()).playable);
  // Loud blocks are in the device once the tone is captured.
  ASSERT_EQ(peakBinOnce(player, [](long bin) { return bin == 100; }), 100);
  ASSERT_TRUE(player.playTrack(silent.string()).playable);
  // The loud blocks still in the device are not shown once the listener has moved on.
  SpectrumBuffer spectrum{};
  // One capture is taken without waiting, because a wait would give the old blocks time to run out
  // and hide the fault looked for.
  ASSERT_TRUE(player.captureSpectrum(spectrum));
  // The tone reads about 0.25 at its peak, so a limit of 0.01 leaves no room for a remnant of it.
  EXPECT_LT(*std::max_element(spectrum.begin(), spectrum.end()), 0.01f);
  EXPECT_EQ(nextProgress(player, 2s), TrackProgress::Ended) << "the track queued before must not follow";
  player.stop();
  player.free();
}

}  // namespace
}  // namespace morvek
