// Odd and hostile music files, each given to the desktop show and to morvek-capture: both give the
// same answer (played or refused, and why), with the exit codes of their manual pages, in bounded
// memory; and the sound that reaches a video stays within full scale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Shell.h"

namespace morvek::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr long kMemoryBoundKiB = 300 * 1024;  //!< peak resident memory allowed to either program
constexpr auto kHangBound = 30s;              //!< a run that outlasts this hangs

/// How a program run ended: its exit code (-1 after a signal or a hang), standard error, peak memory.
struct ProgramRun {
  int exitCode = -1;
  std::string errors;
  long maxResidentKiB = 0;
};

/// Runs `arguments` in `folder` without a display and with SDL's silent audio driver, standard
/// error into a file; kills it after kHangBound.
ProgramRun runProgram(const fs::path& folder, const std::vector<std::string>& arguments) {
  const fs::path errorsPath = folder / ".errors";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDWR);
    if (errors < 0 || nothing < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  struct rusage usage {};
  const auto deadline = std::chrono::steady_clock::now() + kHangBound;
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      ADD_FAILURE() << arguments[0] << " hangs";
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.maxResidentKiB = usage.ru_maxrss;  // KiB on Linux
  std::ifstream in(errorsPath, std::ios::binary);
  run.errors.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

void writeBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<char> bytes(count);
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

void appendLittleEndian(std::vector<char>& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

/// A PCM WAV whose header says `rate` and `channels`, with `dataBytes` of noise after it.
void writeWavHeaderOf(const fs::path& path, std::uint32_t rate, std::uint16_t channels, std::size_t dataBytes) {
  std::vector<char> bytes = {'R', 'I', 'F', 'F'};
  appendLittleEndian(bytes, 36 + dataBytes, 4);
  for (const char c : std::string("WAVEfmt ")) bytes.push_back(c);
  const std::uint32_t blockAlign = 2u * channels;
  appendLittleEndian(bytes, 16, 4);
  appendLittleEndian(bytes, 1, 2);  // PCM
  appendLittleEndian(bytes, channels, 2);
  appendLittleEndian(bytes, rate, 4);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(rate * blockAlign), 4);
  appendLittleEndian(bytes, blockAlign & 0xffff, 2);
  appendLittleEndian(bytes, 16, 2);
  for (const char c : std::string("data")) bytes.push_back(c);
  appendLittleEndian(bytes, dataBytes, 4);
  const std::vector<char> noise = randomBytes(dataBytes, 3);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  writeBytes(path, bytes);
}

void shell(const std::string& command) {
  const CommandResult result = runCommand(command);
  ASSERT_EQ(result.exitCode, 0) << command << "\n" << result.errors;
}

/// A 3-second MP3 of loud noise behind `junk`.
void writeMp3Behind(const fs::path& path, const std::vector<char>& junk) {
  const fs::path mp3 = path.parent_path() / ".plain.mp3";
  shell("sox -n -r 44100 -c 2 -t wav - synth 3 whitenoise vol 0.8 2>/dev/null | lame --quiet - " + shellQuote(mp3));
  std::ifstream in(mp3, std::ios::binary);
  std::vector<char> bytes = junk;
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
  writeBytes(path, bytes);
}

/// What each program answers for a file.
enum class Answer { kPlays, kRefused };

struct OddCase {
  const char* name;
  const char* file;                             //!< its name in the scratch folder
  std::function<void(const fs::path&)> write;   //!< makes it
  Answer answer;
  const char* reason;  //!< the reason both give when refused: the end of their one line
};

void PrintTo(const OddCase& c, std::ostream* out) { *out << c.name; }

const OddCase kCases[] = {
    {"WavThatSays1Hz", "one-hz.wav", [](const fs::path& p) { writeWavHeaderOf(p, 1, 1, 1700000); }, Answer::kRefused,
     "its sample rate, 1 Hz, is outside the 1 kHz to 768 kHz of real recordings"},
    {"WavThatSays500Hz", "low.wav", [](const fs::path& p) { writeWavHeaderOf(p, 500, 1, 100000); }, Answer::kRefused,
     "its sample rate, 500 Hz, is outside the 1 kHz to 768 kHz of real recordings"},
    {"WavThatSays4GHz", "four-ghz.wav", [](const fs::path& p) { writeWavHeaderOf(p, 4000000000u, 1, 200000); },
     Answer::kRefused, "its sample rate, 4000000 kHz, is outside the 1 kHz to 768 kHz of real recordings"},
    {"WavThatSays65535Channels", "many.wav", [](const fs::path& p) { writeWavHeaderOf(p, 44100, 65535, 65535 * 8); },
     Answer::kRefused, "it has 65535 channels; morvek plays at most 8"},
    // SDL_mixer's own WAV reader divides by such a header's rate: found by the file check's fuzzer.
    {"WavThatSaysRate0And65280Channels", "zero.wav", [](const fs::path& p) { writeWavHeaderOf(p, 0, 65280, 264); },
     Answer::kRefused, "not a sound file the show can play"},
    {"RandomBytesNamedFlac", "noise.flac", [](const fs::path& p) { writeBytes(p, randomBytes(200 << 10, 11)); },
     Answer::kRefused, nullptr},
    {"SparseGigabyteOfZerosNamedWav", "zeros.wav",
     [](const fs::path& p) {
       std::ofstream(p).close();
       fs::resize_file(p, std::uintmax_t{1} << 30);
     },
     Answer::kRefused, nullptr},
    {"Mp3Behind100KiBOfRandomBytes", "junk.mp3", [](const fs::path& p) { writeMp3Behind(p, randomBytes(100 << 10, 5)); },
     Answer::kPlays, nullptr},
    {"Mp3Behind100KiBOfZeros", "zeros.mp3",
     [](const fs::path& p) { writeMp3Behind(p, std::vector<char>(100 << 10, 0)); }, Answer::kPlays, nullptr},
    {"FloatWavBeyondFullScale", "loud.wav",
     [](const fs::path& p) {
       shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i 'anoisesrc=d=2:a=1,volume=18dB' -c:a pcm_f32le " +
             shellQuote(p));
     },
     Answer::kPlays, nullptr},
    {"SampleRateOf768kHz", "high.flac",
     [](const fs::path& p) { shell("sox -n -r 384000 -c 2 " + shellQuote(p) + " synth 1 whitenoise vol 0.5"); },
     Answer::kPlays, nullptr},
};

class OddMusic : public ::testing::TestWithParam<OddCase> {
 protected:
  TempDir dir;
};

TEST_P(OddMusic, ShowAndCaptureGiveTheSameAnswerInBoundedMemory) {
  const OddCase& c = GetParam();
  c.write(dir / c.file);

  const ProgramRun show = runProgram(dir.path(), {MORVEK_SHOW_BINARY, c.file});
  const ProgramRun capture =
      runProgram(dir.path(), {MORVEK_CAPTURE_BINARY, "--lossless", "--seconds", "1", "--fps", "5", c.file, "out.mkv"});

  EXPECT_LT(show.maxResidentKiB, kMemoryBoundKiB) << "the show";
  EXPECT_LT(capture.maxResidentKiB, kMemoryBoundKiB) << "the capture";
  // Without a display an accepted file goes on to the settings window, which cannot open.
  constexpr char kPastTheMusic[] = "morvek: cannot show the settings window: no X display";
  EXPECT_EQ(show.exitCode, 2) << show.errors;  // refused, or no display for the settings window
  EXPECT_EQ(std::count(show.errors.begin(), show.errors.end(), '\n'), 1) << show.errors;
  if (c.answer == Answer::kPlays) {
    EXPECT_TRUE(show.errors.starts_with(kPastTheMusic)) << show.errors;
    EXPECT_EQ(capture.exitCode, 0) << capture.errors;
    return;
  }
  EXPECT_TRUE(show.errors.starts_with(std::string("morvek: cannot play ") + c.file + ": ")) << show.errors;
  EXPECT_EQ(capture.exitCode, 1) << capture.errors;
  EXPECT_EQ(std::count(capture.errors.begin(), capture.errors.end(), '\n'), 1) << capture.errors;
  EXPECT_NE(capture.errors.find(c.file), std::string::npos) << capture.errors;
  if (c.reason != nullptr) {
    EXPECT_EQ(show.errors, std::string("morvek: cannot play ") + c.file + ": " + c.reason + "\n");
    EXPECT_EQ(capture.errors, std::string("morvek-capture: cannot play ") + c.file + ": " + c.reason + "\n");
  }
  EXPECT_FALSE(fs::exists(dir / "out.mkv"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OddMusic, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

TEST(OddMusicNames, A65535ChannelWavIsRefusedByTheCaptureInItsOwnWords) {
  TempDir dir;
  writeWavHeaderOf(dir / "many.wav", 44100, 65535, 65535 * 8);
  const ProgramRun capture =
      runProgram(dir.path(), {MORVEK_CAPTURE_BINARY, "--lossless", "--seconds", "1", "many.wav", "out.mkv"});
  EXPECT_EQ(capture.errors, "morvek-capture: cannot play many.wav: it has 65535 channels; morvek plays at most 8\n");
}

/// The largest sample of the video's sound, decoded as float by ffmpeg.
double soundPeak(const fs::path& video) {
  const CommandResult result = runCommand("ffmpeg -nostdin -loglevel info -i " + shellQuote(video) +
                                          " -vn -af astats=metadata=0:measure_overall=Peak_level:measure_perchannel=0"
                                          " -f null - 2>&1 | grep 'Peak level dB'");
  std::smatch match;
  if (!std::regex_search(result.output, match, std::regex(R"(Peak level dB:\s*(-?[0-9.]+|-inf))"))) return NAN;
  return match[1] == "-inf" ? 0.0 : std::pow(10.0, std::stod(match[1]) / 20.0);
}

// AAC's own rounding may overshoot a sample at full scale by a little, never by a factor.
constexpr double kAacFullScale = 1.12;
constexpr double kFlacFullScale = 1.0 + 1.0 / 32768;  // 16 bits reach -32768
// Six channels of noise peaking at 0.5: summed into a side unscaled they would clip.
constexpr double kWithinTheMix = 0.9;

struct LoudCase {
  const char* name;
  const char* make;  //!< shell command that writes $out
  bool lossless;
  double maxPeak;  //!< the largest sample the video's sound may hold
};

void PrintTo(const LoudCase& c, std::ostream* out) { *out << c.name; }

class SoundInTheVideo : public ::testing::TestWithParam<LoudCase> {};

TEST_P(SoundInTheVideo, StaysWithinFullScale) {
  const LoudCase& c = GetParam();
  TempDir dir;
  shell(std::string("out=") + shellQuote(dir / "music.wav") + "; " + c.make);
  std::vector<std::string> arguments = {MORVEK_CAPTURE_BINARY, "--seconds", "2", "--fps", "5"};
  if (c.lossless) arguments.push_back("--lossless");
  const std::string video = c.lossless ? "out.mkv" : "out.mp4";
  arguments.insert(arguments.end(), {"music.wav", video});
  const ProgramRun capture = runProgram(dir.path(), arguments);
  ASSERT_EQ(capture.exitCode, 0) << capture.errors;
  const double peak = soundPeak(dir / video);
  EXPECT_LE(peak, c.maxPeak);
  EXPECT_GT(peak, 0.3) << "the sound is there";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundInTheVideo,
    ::testing::Values(
        LoudCase{"FloatAt8TimesFullScaleIntoAac",
                 "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=f=440:d=2,volume=18dB' -c:a pcm_f32le \"$out\"",
                 false, kAacFullScale},
        LoudCase{"FloatAt8TimesFullScaleLossless",
                 "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=f=440:d=2,volume=18dB' -c:a pcm_f32le \"$out\"",
                 true, kFlacFullScale},
        // The same noise on all six channels: the downmix adds them into each side.
        LoudCase{"SameNoiseOnAll6ChannelsDownmixedLossless",
                 "sox -n -r 44100 -c 1 \"$out.mono.wav\" synth 2 whitenoise vol 0.5 && "
                 "sox -M \"$out.mono.wav\" \"$out.mono.wav\" \"$out.mono.wav\" \"$out.mono.wav\" \"$out.mono.wav\" "
                 "\"$out.mono.wav\" -t wavpcm \"$out.six.wav\" && "
                 "ffmpeg -nostdin -loglevel error -y -i \"$out.six.wav\" -af 'channelmap=channel_layout=5.1' "
                 "-c:a pcm_s16le \"$out\"",
                 true, kWithinTheMix}),
    [](const ::testing::TestParamInfo<LoudCase>& info) { return std::string(info.param.name); });

/// The totals of the progress lines "N/T frames (P%)", in order.
std::vector<std::pair<long, long>> progressLines(const std::string& errors) {
  std::vector<std::pair<long, long>> lines;
  const std::regex line(R"((\d+)/(\d+) frames)");
  for (auto it = std::sregex_iterator(errors.begin(), errors.end(), line); it != std::sregex_iterator(); ++it) {
    lines.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
  }
  return lines;
}

TEST(CaptureProgressOfTheWholeTrack, IsCorrectedAsTheDecodingLearnsTheTrueLength) {
  TempDir dir;
  // Behind junk, FFmpeg reckons the track's length from its bit rate over the whole file.
  const fs::path mp3 = dir / "music.mp3";
  shell("sox -n -r 44100 -c 2 -t wav - synth 12 whitenoise vol 0.5 2>/dev/null | lame --quiet -b 32 - " +
        shellQuote(dir / "plain.mp3"));
  std::vector<char> bytes = randomBytes(100 << 10, 9);
  std::ifstream in(dir / "plain.mp3", std::ios::binary);
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
  writeBytes(mp3, bytes);
  const ProgramRun capture = runProgram(dir.path(), {MORVEK_CAPTURE_BINARY, "--lossless", "--seconds", "track", "--fps",
                                              "10", "--size", "160x120", "music.mp3", "out.mkv"});
  ASSERT_EQ(capture.exitCode, 0) << capture.errors;
  const std::vector<std::pair<long, long>> lines = progressLines(capture.errors);
  ASSERT_GE(lines.size(), 5u) << capture.errors;
  const long frames = lines.back().second;
  EXPECT_EQ(lines.back().first, frames);
  // From half way on, every total is within a fifth of the truth.
  for (const auto& [done, total] : lines) {
    if (2 * done < frames) continue;
    EXPECT_LE(std::abs(total - frames), frames / 5) << done << "/" << total << " of " << frames;
  }
}

}  // namespace
}  // namespace morvek::test
