// The real morvek-capture with --alpha: videos whose pixels are white light of the show's grey
// opacity, decoded by FFmpeg and laid over colour by MLT as editors do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kFps = 10;
constexpr int kFrames = 6;  // 0.3 s of loud noise, then 0.3 s of silence: a lit band, then black frames
constexpr int kWidth = 640;  // the show scaled inside black bars, which must be transparent too
constexpr int kHeight = 360;
constexpr int kRinging = 8;  //!< pixels around light where a lossy codec's black may not be quite black
const std::vector<std::string> kCapture = {"--seconds", "0.6", "--fps", "10", "--gain", "8", "--size", "640x360"};

class CaptureAlphaTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDirectory>();
    makeMp3(music(), {{"whitenoise vol 0.5", 0.3}, {"", 0.3}});
    // The show's own frames, exact: what each alpha video must give over black.
    const fs::path show = capture("show.mkv", {"--lossless"});
    showGreys_.clear();  // each suite of cases sets up anew
    for (std::uint32_t pixel : decodeFrames(show)) showGreys_.push_back(static_cast<std::uint8_t>(pixel & 0xFF));
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  static fs::path music() { return *scratch_ / "loud-then-silent.mp3"; }

  static fs::path capture(const std::string& name, std::vector<std::string> options) {
    options.insert(options.end(), kCapture.begin(), kCapture.end());
    options.push_back(music().string());
    options.push_back((*scratch_ / name).string());
    const CommandResult result = runCapture(options);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return *scratch_ / name;
  }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
  static inline std::vector<std::uint8_t> showGreys_;
};

/// For each pixel of kFrames frames of kWidth x kHeight, whether a lit pixel of the same frame lies
/// within `radius` pixels across and down: a lossy codec's ringing spreads that far from an edge.
std::vector<bool> nearLight(const std::vector<std::uint8_t>& greys, int radius) {
  std::vector<bool> near(greys.size(), false);
  std::vector<int> across(static_cast<std::size_t>(kWidth) * kHeight);
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::uint8_t* grey = greys.data() + static_cast<std::size_t>(frame) * kWidth * kHeight;
    // Lit pixels within the radius along each row, then along each column of those counts.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int count = 0;
        for (int dx = std::max(0, x - radius); dx <= std::min(kWidth - 1, x + radius); ++dx) count += grey[y * kWidth + dx] > 0;
        across[static_cast<std::size_t>(y) * kWidth + x] = count;
      }
    }
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        bool any = false;
        for (int dy = std::max(0, y - radius); dy <= std::min(kHeight - 1, y + radius) && !any; ++dy) {
          any = across[static_cast<std::size_t>(dy) * kWidth + x] > 0;
        }
        near[static_cast<std::size_t>(frame) * kWidth * kHeight + static_cast<std::size_t>(y) * kWidth + x] = any;
      }
    }
  }
  return near;
}

struct AlphaCase {
  const char* name;
  const char* output;
  bool lossless;
  const char* decoder;  //!< for FFmpeg's -c:v, empty for its own choice
  const char* videoCodec;
  const char* soundCodec;
  /// What decoding may change: of the opacity where the show is black (beyond kRinging pixels of
  /// any light), of the colour where it is lit, and of the light over black, at most and on average
  /// over the lit pixels.
  int blackAlpha;
  int whiteShortfall;
  int overBlackMost;
  double overBlackMean;
};

void PrintTo(const AlphaCase& value, std::ostream* out) { *out << value.name; }

class AlphaCapture : public CaptureAlphaTest, public testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaCapture, IsWhiteLightWhoseOpacityIsTheShowsGrey) {
  const AlphaCase& c = GetParam();
  const fs::path video = capture(c.output, c.lossless ? std::vector<std::string>{"--alpha", "--lossless"}
                                                     : std::vector<std::string>{"--alpha"});
  EXPECT_EQ(probeStream(video, "v", "codec_name")["codec_name"], c.videoCodec);
  EXPECT_EQ(probeStream(video, "a", "codec_name")["codec_name"], c.soundCodec);
  const std::vector<std::uint8_t> rgba = decodeRgbaFrames(video, c.decoder);
  ASSERT_EQ(rgba.size(), showGreys_.size() * 4);
  ASSERT_EQ(showGreys_.size(), static_cast<std::size_t>(kWidth) * kHeight * kFrames);

  const std::vector<bool> nearLit = nearLight(showGreys_, kRinging);
  int blackAlpha = 0;
  int whiteShortfall = 0;
  int overBlackMost = 0;
  double overBlackSum = 0;
  std::size_t black = 0;
  std::size_t lit = 0;
  for (std::size_t i = 0; i < showGreys_.size(); ++i) {
    const std::uint8_t* pixel = rgba.data() + 4 * i;
    const int grey = showGreys_[i];
    const int alpha = pixel[3];
    if (grey == 0) {
      ++black;
      if (!nearLit[i]) blackAlpha = std::max(blackAlpha, alpha);
    } else {
      ++lit;
      whiteShortfall = std::max(whiteShortfall, 255 - std::min({pixel[0], pixel[1], pixel[2]}));
    }
    const int overBlack = (pixel[1] * alpha + 127) / 255;
    overBlackMost = std::max(overBlackMost, std::abs(overBlack - grey));
    if (grey > 0) overBlackSum += std::abs(overBlack - grey);
  }
  // Both kinds of pixel are there to be checked: black frames and bars, and a lit band.
  EXPECT_GT(black, showGreys_.size() / 2);
  EXPECT_GT(lit, showGreys_.size() / 20);
  EXPECT_LE(blackAlpha, c.blackAlpha);
  EXPECT_LE(whiteShortfall, c.whiteShortfall);
  EXPECT_LE(overBlackMost, c.overBlackMost);
  EXPECT_LE(overBlackSum / static_cast<double>(lit), c.overBlackMean);
}

// FFV1 is exact. ProRes keeps the 10-bit white and a 16-bit alpha: at most one level off, 0.06 to
// 0.1 on average over the lit pixels. VP9 codes the alpha plane as a lossy picture of its own at
// constant quality 31: black and the bars stay transparent (within 2 of 255) and the colour white,
// but the noise's grain comes back only roughly, pixel by pixel: 4 levels on average over the lit
// pixels, 50 to 70 at a grain's sharpest edge (the fixture's noise differs from run to run).
INSTANTIATE_TEST_SUITE_P(
    Formats, AlphaCapture,
    testing::Values(AlphaCase{"Ffv1", "alpha.mkv", true, "", "ffv1", "flac", 0, 0, 0, 0.0},
                    AlphaCase{"ProRes", "alpha.mov", false, "", "prores", "pcm_s16le", 0, 0, 1, 0.25},
                    AlphaCase{"Vp9", "alpha.webm", false, "libvpx-vp9", "vp9", "opus", 3, 1, 96, 6.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ComposedCase {
  const char* name;
  const char* output;
};

class ComposedAlphaCapture : public CaptureAlphaTest, public testing::WithParamInterface<ComposedCase> {};

TEST_P(ComposedAlphaCapture, ShowsTheColourBehindWhereTheShowIsBlackInMlt) {
  const fs::path video = capture(GetParam().output, {"--alpha"});
  constexpr std::uint32_t kRed = 0xFF0000;
  const std::vector<std::uint32_t> composed =
      composeOverColour(video, kRed, kWidth, kHeight, kFps, kFrames, scratch_->path());
  ASSERT_EQ(composed.size(), showGreys_.size());
  const std::vector<bool> nearLit = nearLight(showGreys_, kRinging);
  std::size_t black = 0;
  std::size_t red = 0;
  std::size_t lit = 0;
  std::size_t stillRed = 0;
  double greys = 0;
  double greens = 0;
  for (std::size_t i = 0; i < composed.size(); ++i) {
    const std::uint32_t pixel = composed[i];
    const int r = static_cast<int>(pixel >> 16 & 0xFF);
    const int g = static_cast<int>(pixel >> 8 & 0xFF);
    if (showGreys_[i] == 0 && !nearLit[i]) {
      ++black;
      red += r >= 250 && g <= 5;
    } else if (showGreys_[i] > 0) {
      // White light over red: red stays full, and green (none in red) rises to the grey.
      ++lit;
      stillRed += r >= 250;
      greys += showGreys_[i];
      greens += g;
    }
  }
  EXPECT_GT(black, composed.size() / 2);
  EXPECT_GE(static_cast<double>(red), 0.999 * static_cast<double>(black));
  ASSERT_GT(lit, composed.size() / 20);
  EXPECT_GE(static_cast<double>(stillRed), 0.999 * static_cast<double>(lit));
  EXPECT_NEAR(greens / greys, 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, ComposedAlphaCapture,
                         testing::Values(ComposedCase{"Vp9", "composed.webm"}, ComposedCase{"ProRes", "composed.mov"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureAlphaTest, WithFillPictureModeTheFlashLimitAListAndChaptersTheAlphaIsTheGrey) {
  // Two tracks, filled upright, in picture mode under the flash limit: the exact alpha still
  // equals the exact capture's grey, and the chapters are written.
  const std::vector<std::string> common = {"--fill", "--size", "360x640", "--pain", "--flash-limit", "--seconds",
                                           "1", "--fps", "10", "--lossless", music().string(), music().string()};
  std::vector<std::string> plain = common;
  plain.push_back((*scratch_ / "list.mkv").string());
  ASSERT_EQ(runCapture(plain).exitCode, 0);
  std::vector<std::string> alpha = {"--alpha", "--chapters", (*scratch_ / "chapters.txt").string()};
  alpha.insert(alpha.end(), common.begin(), common.end());
  alpha.push_back((*scratch_ / "list-alpha.mkv").string());
  const CommandResult result = runCapture(alpha);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const std::vector<std::uint32_t> greys = decodeFrames(*scratch_ / "list.mkv");
  const std::vector<std::uint8_t> rgba = decodeRgbaFrames(*scratch_ / "list-alpha.mkv");
  ASSERT_EQ(rgba.size(), greys.size() * 4);
  for (std::size_t i = 0; i < greys.size(); ++i) ASSERT_EQ(rgba[4 * i + 3], greys[i] & 0xFF) << i;
  EXPECT_EQ(probeChapters(*scratch_ / "list-alpha.mkv").size(), 2u);
  EXPECT_FALSE(readFile(*scratch_ / "chapters.txt").empty());
}

TEST_F(CaptureAlphaTest, AnotherNameIsRefusedBeforeAnythingIsWritten) {
  for (const char* name : {"alpha.mp4", "alpha.avi", "alpha"}) {
    const fs::path output = *scratch_ / name;
    const CommandResult result = runCapture({"--alpha", music().string(), output.string()});
    EXPECT_EQ(result.exitCode, 2) << name;
    EXPECT_NE(result.errors.find("--alpha writes OUTPUT.webm (VP9 with Opus), OUTPUT.mov (ProRes 4444 with PCM) or, "
                                 "with --lossless, OUTPUT.mkv (FFV1 with FLAC)"),
              std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists(output)) << name;
  }
}

}  // namespace
}  // namespace morvek
