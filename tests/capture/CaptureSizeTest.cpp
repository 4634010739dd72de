// The real morvek-capture at other frame sizes: the show scaled to fit, centred on black, and sizes it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CaptureTools.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kFrames = 2;  // 0.2 s at 10 fps: enough for two different frames, short enough for 4K
const std::vector<std::string> kShortCapture = {"--seconds", "0.2", "--fps", "10"};

class CaptureSizeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDirectory>();
    // Loud noise: the band is bright and grainy, so a misplaced or smoothed pixel shows.
    makeMp3(music(), {{"whitenoise vol 0.5", 0.5}});
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  static fs::path music() { return *scratch_ / "loud.mp3"; }
  static fs::path output(const std::string& name) { return *scratch_ / name; }

  static fs::path capture(const std::string& name, std::vector<std::string> options) {
    options.insert(options.end(), kShortCapture.begin(), kShortCapture.end());
    options.push_back(music().string());
    options.push_back(output(name).string());
    const CommandResult result = runCapture(options);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return output(name);
  }

  /// The capture at the show's own size, made once for each suite.
  static fs::path unscaled() {
    const fs::path path = output("unscaled.mkv");
    if (!fs::exists(path)) capture("unscaled.mkv", {"--lossless"});
    return path;
  }

  static inline std::unique_ptr<ScratchDirectory> scratch_;
};

struct SizeCase {
  const char* name;
  const char* size;  //!< as given to --size
  int width;
  int height;
  // Where the picture must lie: the rest is black.
  int areaX;
  int areaY;
  int areaWidth;
  int areaHeight;
};

void PrintTo(const SizeCase& value, std::ostream* out) { *out << value.name; }

class ScaledCapture : public CaptureSizeTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(ScaledCapture, IsTheShowScaledByPointSamplingInsideBlackBars) {
  const SizeCase& size = GetParam();
  const fs::path video = capture(std::string(size.name) + ".mkv", {"--lossless", "--size", size.size});
  auto stream = probeStream(video, "v", "width,height,nb_read_frames");
  ASSERT_EQ(stream["width"], std::to_string(size.width));
  ASSERT_EQ(stream["height"], std::to_string(size.height));
  EXPECT_EQ(stream["nb_read_frames"], std::to_string(kFrames));

  const std::vector<std::uint8_t> frames = decodeGreyFrames(video, "");
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(size.width) * size.height * kFrames);
  std::size_t litBarPixels = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const bool inside = x >= size.areaX && x < size.areaX + size.areaWidth && y >= size.areaY &&
                            y < size.areaY + size.areaHeight;
        const std::size_t at = (static_cast<std::size_t>(frame) * size.height + y) * size.width + x;
        litBarPixels += !inside && frames[at] != 0;
      }
    }
  }
  EXPECT_EQ(litBarPixels, 0u);

  // ffmpeg's own scale filter with the same point sampling gives the picture inside.
  const std::string crop = "crop=" + std::to_string(size.areaWidth) + ":" + std::to_string(size.areaHeight) + ":" +
                           std::to_string(size.areaX) + ":" + std::to_string(size.areaY);
  const std::vector<std::uint8_t> inside = decodeGreyFrames(video, crop);
  const std::vector<std::uint8_t> expected = decodeGreyFrames(
      unscaled(), "scale=" + std::to_string(size.areaWidth) + ":" + std::to_string(size.areaHeight) + ":flags=neighbor");
  ASSERT_EQ(inside.size(), expected.size());
  EXPECT_TRUE(inside == expected);
  std::size_t lit = 0;
  for (const std::uint8_t level : inside) lit += level > 0;
  EXPECT_GT(lit, inside.size() / 10) << "the fixture draws too little to compare";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledCapture,
    testing::Values(SizeCase{"TheShowsOwnSize", "1024x768", 1024, 768, 0, 0, 1024, 768},
                    SizeCase{"Hd720", "1280x720", 1280, 720, 160, 0, 960, 720},
                    SizeCase{"Hd1080ByName", "1080p", 1920, 1080, 240, 0, 1440, 1080},
                    SizeCase{"Uhd2160", "3840x2160", 3840, 2160, 480, 0, 2880, 2160},
                    // Taller than 4:3: the bars lie above and below; 800 * 3 / 4 = 600 rows.
                    SizeCase{"Portrait", "800x1000", 800, 1000, 0, 200, 800, 600}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureSizeTest, H264AtTheSizeAskedHasBlackBars) {
  const fs::path video = capture("720p.mp4", {"--size", "720p"});
  auto stream = probeStream(video, "v", "codec_name,pix_fmt,width,height");
  EXPECT_EQ(stream["codec_name"], "h264");
  EXPECT_EQ(stream["pix_fmt"], "yuv420p");
  ASSERT_EQ(stream["width"], "1280");
  ASSERT_EQ(stream["height"], "720");
  // The left and right bars, 160 columns each, but for the few columns beside the picture
  // that the encoder's deblocking filter may brush; H.264 keeps flat black nearly exactly.
  const std::vector<std::uint8_t> left = decodeGreyFrames(video, "crop=152:720:0:0");
  const std::vector<std::uint8_t> right = decodeGreyFrames(video, "crop=152:720:1128:0");
  ASSERT_EQ(left.size(), 152u * 720 * kFrames);
  for (const auto* bar : {&left, &right}) EXPECT_LE(*std::max_element(bar->begin(), bar->end()), 1) << "a bar is lit";
}

TEST_F(CaptureSizeTest, NamingTheShowsOwnSizeWritesTheSameBytesAsNoSize) {
  const fs::path named = capture("named.mkv", {"--lossless", "--size", "1024x768"});
  EXPECT_TRUE(readFile(named) == readFile(unscaled()));
}

struct BadSizeCase {
  const char* name;
  const char* size;
  const char* message;
};

void PrintTo(const BadSizeCase& value, std::ostream* out) { *out << value.name; }

class RefusedSize : public CaptureSizeTest, public testing::WithParamInterface<BadSizeCase> {};

TEST_P(RefusedSize, ExitsWithTwoAndWritesNothing) {
  const fs::path target = output(std::string(GetParam().name) + ".mp4");
  const CommandResult result = runCapture({"--size", GetParam().size, music().string(), target.string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.errors.find(GetParam().message), std::string::npos) << result.errors;
  EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSize,
                         testing::Values(BadSizeCase{"Odd", "1279x720", "only even"},
                                         BadSizeCase{"NoPixels", "0x0", "outside 16 to 8192"},
                                         BadSizeCase{"NotASize", "abc", "--size: 'abc'"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
