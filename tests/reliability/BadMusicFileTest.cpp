// Whatever lies under the music file's name, the show opens, runs and ends on Escape with 0:
// what can be decoded plays at its own pitch, what cannot gives black frames.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Fixtures.h"
#include "ProcessProbe.h"
#include "ShowRun.h"

namespace morvek::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kLongTrackMinutes = 20;
/// A 20-minute track decoded whole to 16-bit stereo at 44,100 Hz.
constexpr std::size_t kDecodedLongTrackBytes = std::size_t{kLongTrackMinutes} * 60 * 44100 * 2 * 2;

constexpr int kNobody = 65534;  //!< uid and gid of Debian's "nobody" and "nogroup"

// Loud white noise plays as the noise band; a quiet 5383 Hz tone lands on bin 250 and shows
// the grey bar; a 2153 Hz tone lands on bin 100, one of the loudness bins. Tones at another
// sample rate show their frame only when the show resamples to 44,100 Hz, which keeps each
// bin at its frequency: unresampled, both tones would fall far from their bins.
fs::path loudMp3() { return makeMp3("synth 30 whitenoise vol 0.8"); }

fs::path encodedTone(int sampleRate, int channels, const std::string& tone, int kilobitsPerSecond) {
  const std::string rate = std::to_string(sampleRate);
  return cachedFixture("sox -n -r " + rate + " -c " + std::to_string(channels) + " \"$work/tone.wav\" synth 30 " +
                       tone + " && lame --quiet -b " + std::to_string(kilobitsPerSecond) + " --resample " +
                       std::to_string(sampleRate / 1000.0) + (channels == 1 ? " -m m" : "") +
                       " \"$work/tone.wav\" \"$out\"");
}

fs::path soxFile(const std::string& extension) {
  return cachedFixture("sox -n -r 44100 -c 2 \"$work/noise." + extension +
                       "\" synth 10 whitenoise vol 0.8 && mv \"$work/noise." + extension + "\" \"$out\"");
}

/// Four seconds of noise encoded without an info frame, repeated: whole MP3 frames follow each
/// other, so the copies play as one long track.
fs::path longMp3() {
  const int clipSeconds = 4;
  return cachedFixture("sox -n -r 44100 -c 2 \"$work/clip.wav\" synth " + std::to_string(clipSeconds) +
                       " whitenoise vol 0.8 && lame --quiet -t -b 32 \"$work/clip.wav\" \"$work/clip.mp3\" && " +
                       "for i in $(seq " + std::to_string(kLongTrackMinutes * 60 / clipSeconds) +
                       "); do cat \"$work/clip.mp3\"; done > \"$out\"");
}

enum class RunAs { kOwner, kUserWithoutReadRight };

struct BadFileCase {
  const char* name;
  std::function<void(const fs::path& music)> make;  //!< puts the case under the music file's name
  Frame expected;
  RunAs runAs = RunAs::kOwner;
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

const BadFileCase kCases[] = {
    {"Missing", [](const fs::path&) {}, Frame::kBlack},
    {"ZeroBytes", [](const fs::path& music) { writeRandomBytes(music, 0); }, Frame::kBlack},
    {"OneByte", [](const fs::path& music) { writeRandomBytes(music, 1); }, Frame::kBlack},
    {"RandomBytes100", [](const fs::path& music) { writeRandomBytes(music, 100); }, Frame::kBlack},
    {"RandomBytes64KiB", [](const fs::path& music) { writeRandomBytes(music, 64 << 10); }, Frame::kBlack},
    {"RandomBytes4MiB", [](const fs::path& music) { writeRandomBytes(music, 4 << 20); }, Frame::kBlack},
    {"Mp3CutInHalf", [](const fs::path& music) { copyPrefix(loudMp3(), music, fs::file_size(loudMp3()) / 2); },
     Frame::kNoiseBand},
    {"Mp3WithItsFirstFramesOverwritten",
     [](const fs::path& music) {
       fs::copy_file(loudMp3(), music);
       overwriteStart(music, 16 << 10);
     },
     Frame::kNoiseBand},
    {"Mp3BehindAn8MiBId3Tag", [](const fs::path& music) { writeBehindId3Tag(loudMp3(), music, 8 << 20); },
     Frame::kNoiseBand},
    // The content decides, not the name: other formats under the MP3 name play as what they are.
    {"WavUnderTheMp3Name", [](const fs::path& music) { fs::copy_file(soxFile("wav"), music); }, Frame::kNoiseBand},
    {"OggUnderTheMp3Name", [](const fs::path& music) { fs::copy_file(soxFile("ogg"), music); }, Frame::kNoiseBand},
    {"MonoMp3", [](const fs::path& music) { fs::copy_file(encodedTone(44100, 1, "sine 5383 vol 0.02", 64), music); },
     Frame::kGreyBar},
    {"Mp3At8kHz", [](const fs::path& music) { fs::copy_file(encodedTone(8000, 1, "sine 2153 vol 0.5", 32), music); },
     Frame::kNoiseBand},
    {"Mp3At22050Hz",
     [](const fs::path& music) { fs::copy_file(encodedTone(22050, 2, "sine 5383 vol 0.02", 64), music); },
     Frame::kGreyBar},
    {"Mp3At48kHz",
     [](const fs::path& music) { fs::copy_file(encodedTone(48000, 2, "sine 5383 vol 0.02", 128), music); },
     Frame::kGreyBar},
    {"Mp3Of20Minutes", [](const fs::path& music) { fs::copy_file(longMp3(), music); }, Frame::kNoiseBand},
    {"Directory", [](const fs::path& music) { fs::create_directory(music); }, Frame::kBlack},
    {"FileWithoutReadPermission",
     [](const fs::path& music) {
       fs::copy_file(loudMp3(), music);
       fs::permissions(music, fs::perms::none);
     },
     Frame::kBlack, RunAs::kUserWithoutReadRight},
    {"SymbolicLinkToAMissingTarget", [](const fs::path& music) { fs::create_symlink("gone.mp3", music); },
     Frame::kBlack},
};

class BadMusicFileTest : public ShowRunTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadMusicFileTest, ShowRunsShowsWhatCanBeDecodedAndEndsOnEscape) {
  const BadFileCase& badFile = GetParam();
  badFile.make(musicPath());

  fs::path program = showBinary();
  std::vector<std::string> arguments;
  if (badFile.runAs == RunAs::kUserWithoutReadRight && geteuid() == 0) {
    // Root reads any file: the show runs as nobody, who can enter the directory but not read the file.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    program = "/usr/bin/setpriv";
    arguments = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups",
                 "--", showBinary().string()};
    if (!fs::exists(program)) GTEST_SKIP() << "running as root without setpriv: cannot drop the read right";
  }

  ShowProcess show(dir.path(), environment, program, arguments);
  const std::string window = startShow(show);
  expectFrame(badFile.expected);
  endWithEscape(show, window);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadMusicFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

class LongTrackTest : public ShowRunTest {
 protected:
  /// Resident memory of a show playing `music`, once its frames follow the music.
  std::size_t residentWhilePlaying(const fs::path& music) {
    fs::copy_file(music, musicPath(), fs::copy_options::overwrite_existing);
    ShowProcess show(dir.path(), environment);
    const std::string window = startShow(show);
    expectFrame(Frame::kNoiseBand);
    const std::size_t resident = residentBytes(show.pid()).value_or(0);
    endWithEscape(show, window);
    return resident;
  }
};

TEST_F(LongTrackTest, TwentyMinutesStreamAndTakeNoMoreMemoryThanThirtySeconds) {
  const std::size_t shortTrack = residentWhilePlaying(loudMp3());
  const std::size_t longTrack = residentWhilePlaying(longMp3());
  ASSERT_GT(shortTrack, 0u);
  ASSERT_GT(longTrack, 0u);
  // Decoded whole, the long track alone would add over 200 MB.
  EXPECT_LT(longTrack, shortTrack + kDecodedLongTrackBytes / 4)
      << "resident bytes: " << shortTrack << " with 30 s, " << longTrack << " with 20 min";
  RecordProperty("residentBytesWith30Seconds", std::to_string(shortTrack));
  RecordProperty("residentBytesWith20Minutes", std::to_string(longTrack));
}

}  // namespace
}  // namespace morvek::e2e
