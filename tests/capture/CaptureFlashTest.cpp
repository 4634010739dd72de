// The real morvek-capture with --flash-limit on hostile and real music: every region and second
// within the limit by the plain measure over the lossless frames, and nothing changed without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"
#include "effect/FlashMeasure.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFps = 60;
constexpr int kSeconds = 2;

/// The measure over every frame of a video, decoded to 0x00RRGGBB one frame at a time.
FlashReport measureVideo(const fs::path& video) {
  const std::string command =
      "ffmpeg -v error -i " + test::shellQuote(video.string()) + " -map 0:v:0 -f rawvideo -pix_fmt bgr0 -";
  const std::unique_ptr<FILE, int (*)(FILE*)> frames(::popen(command.c_str(), "r"), ::pclose);
  FlashMeasure measure(FlashRegions{kWidth, kHeight}, kFps);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  int count = 0;
  while (std::fread(pixels.data(), sizeof(pixels[0]), pixels.size(), frames.get()) == pixels.size()) {
    measure.addFrame(pixels);
    ++count;
  }
  EXPECT_EQ(count, kSeconds * kFps) << video;
  return measure.report();
}

class CaptureFlashTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { scratch_ = std::make_unique<ScratchDirectory>(); }
  static void TearDownTestSuite() { scratch_.reset(); }

  static fs::path path(const std::string& name) { return *scratch_ / name; }

  /// Runs sox with these arguments; the music it makes is `name` in the scratch folder.
  static fs::path sox(const std::string& name, const std::string& arguments) {
    const fs::path made = path(name);
    if (!fs::exists(made)) {
      const CommandResult result = runCommand("cd " + test::shellQuote(scratch_->path().string()) + " && sox " + arguments);
      EXPECT_EQ(result.exitCode, 0) << result.errors;
    }
    return made;
  }

  /// Loud and silent in turn, six times a second: a chord for a twelfth of a second, then rest.
  static fs::path beat() {
    sox("beat1.wav", "-n -r 44100 -c 2 beat1.wav synth 0.08333 sine 220 synth 0.08333 sine mix 880 pad 0 0.08333");
    return sox("beat.wav", "beat1.wav beat.wav repeat 23");
  }

  /// Pink noise stepping between -40 and -10 dBFS every 100 ms.
  static fs::path pinkSteps() {
    sox("pink.wav", "-R -n -r 44100 -c 2 pink.wav synth 0.1 pinknoise");
    sox("pink-10.wav", "pink.wav pink-10.wav gain -n -10");
    sox("pink-40.wav", "pink.wav pink-40.wav gain -n -40");
    std::string pieces;
    for (int piece = 0; piece < 20; ++piece) pieces += piece % 2 == 0 ? "pink-10.wav " : "pink-40.wav ";
    return sox("steps.wav", pieces + "steps.wav");
  }

  /// A capture of `music` at --gain auto, lossless, with `options`; what it printed on standard output.
  static std::string capture(const fs::path& music, const std::string& name, std::vector<std::string> options) {
    options.insert(options.end(), {"--gain", "auto", "--lossless", "--seconds", std::to_string(kSeconds), music.string(), path(name).string()});
    const CommandResult result = runCapture(options);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return result.output;
  }

  /// A limited capture within the limit by the measure over its frames, and its own report saying
  /// so; without the limit, a hostile music's capture is over it by its report.
  static void holdsTheLimit(const fs::path& music, const std::string& name, bool hostile) {
    const std::string limitedReport = capture(music, name + "-limited.mkv", {"--flash-limit", "--flash-report"});
    const FlashReport limited = measureVideo(path(name + "-limited.mkv"));
    EXPECT_LE(limited.worstWindow, kFlashLimit);
    EXPECT_EQ(limited.secondsOver, 0);
    EXPECT_NE(limitedReport.find("at most " + std::to_string(limited.worstWindow) + " transitions"), std::string::npos)
        << limitedReport;
    const std::string none = " 0 of " + std::to_string(kSeconds) + " seconds over the limit";
    EXPECT_NE(limitedReport.find(none), std::string::npos) << limitedReport;
    if (hostile) {
      const std::string plainReport = capture(music, name + "-reported.mkv", {"--flash-report"});
      EXPECT_EQ(plainReport.find(none), std::string::npos) << plainReport;
    }
  }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
};

TEST_F(CaptureFlashTest, SixHertzBeatStaysWithinTheLimit) { holdsTheLimit(beat(), "beat", true); }

TEST_F(CaptureFlashTest, ReportAloneChangesNoByte) {
  capture(beat(), "beat-plain.mkv", {});
  const std::string report = capture(beat(), "beat-plain-reported.mkv", {"--flash-report"});
  EXPECT_NE(report.find("transitions"), std::string::npos) << report;
  EXPECT_EQ(readFile(path("beat-plain-reported.mkv")), readFile(path("beat-plain.mkv")));
}

TEST_F(CaptureFlashTest, PinkNoiseSteppingBy30DbStaysWithinTheLimit) { holdsTheLimit(pinkSteps(), "steps", true); }

TEST_F(CaptureFlashTest, RealRecordingStaysWithinTheLimit) {
  // A few seconds of a real song from a Debian package, fetched now and never kept.
  const fs::path folder = scratch_->path();
  const CommandResult fetched = runCommand("cd " + test::shellQuote(folder.string()) +
                                           " && apt-get download -qq asc-music >/dev/null 2>&1 && dpkg-deb -x asc-music_*.deb asc");
  if (fetched.exitCode != 0) GTEST_SKIP() << "asc-music could not be downloaded";
  const CommandResult song = runCommand("cd " + test::shellQuote(folder.string()) +
                                        " && ffmpeg -v error -ss 20 -t 2.5 -i \"$(ls asc/usr/share/games/asc/music/*.mp3 | head -n 1)\" real.wav");
  ASSERT_EQ(song.exitCode, 0) << song.errors;
  holdsTheLimit(path("real.wav"), "real", false);
}

}  // namespace
}  // namespace morvek
