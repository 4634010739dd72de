// The real morvek-capture on music whose sample rate changes mid-stream, as MP3s joined with cat do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"
#include "analysis/FrequencyAnalyzer.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

/// A tone on bin 20 (20 * 44100 / 2048 Hz): a part played too fast lands on bin 40
/// (22.05 kHz taken for 44.1 kHz), too slow on bin 18 (48 kHz taken for 44.1 kHz).
constexpr int kToneBin = 20;

/// The strongest bin of the 2048 stereo frames from `start`.
int dominantBin(const std::vector<float>& sound, std::size_t start) {
  std::array<float, 2 * kFftSize> window{};
  std::copy_n(sound.begin() + static_cast<std::ptrdiff_t>(2 * start), window.size(), window.begin());
  FrequencyAnalyzer analyzer;
  SpectrumBuffer spectrum{};
  analyzer.analyzeStereo(window, spectrum);
  return static_cast<int>(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
}

TEST(CaptureOfJoinedMusic, PlaysEveryPartAtItsOwnSampleRate) {
  const ScratchDirectory scratch;
  const std::string tone = "sine " + std::to_string(kToneBin * 44100.0 / 2048.0);
  std::string parts;
  for (const int rate : {44100, 22050, 48000}) {
    const fs::path part = scratch / ("part" + std::to_string(rate) + ".mp3");
    makeMp3(part, {{tone + " vol 0.5", 1.0}}, rate);
    ASSERT_EQ(probeStream(part, "a", "sample_rate")["sample_rate"], std::to_string(rate)) << "the fixture is wrong";
    parts += ' ';
    parts += test::shellQuote(part.string());
  }
  const fs::path joined = scratch / "joined.mp3";
  ASSERT_EQ(runCommand("cat" + parts + " > " + test::shellQuote(joined.string())).exitCode, 0);

  const fs::path video = scratch / "joined.mkv";
  const CommandResult result =
      runCapture({"--lossless", "--seconds", "3", "--fps", "10", joined.string(), video.string()});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const std::vector<float> sound = decodeSound(video);
  ASSERT_EQ(sound.size(), 2u * 3 * 44100);
  // The middle of each second, whatever the encoder delay and padding each part brings.
  for (const int second : {0, 1, 2}) {
    EXPECT_EQ(dominantBin(sound, static_cast<std::size_t>(second * 44100 + 22050 - 1024)), kToneBin)
        << "part " << second + 1;
  }
}

}  // namespace
}  // namespace morvek
