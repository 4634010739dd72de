// The real morvek-capture at other frame sizes: the show scaled to fit, centred on black, and sizes it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

  /// The grey levels of every frame of `video`, which must be `width` x `height` and kFrames long.
  static std::vector<std::uint8_t> framesOf(const fs::path& video, int width, int height) {
    auto stream = probeStream(video, "v", "width,height,nb_read_frames");
    EXPECT_EQ(stream["width"], std::to_string(width));
    EXPECT_EQ(stream["height"], std::to_string(height));
    EXPECT_EQ(stream["nb_read_frames"], std::to_string(kFrames));
    std::vector<std::uint8_t> frames = decodeGreyFrames(video, "");
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(width) * height * kFrames);
    return frames;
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
  const std::vector<std::uint8_t> frames = framesOf(video, size.width, size.height);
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

struct FillCase {
  const char* name;
  const char* size;  //!< as given to --size with --fill
  int width;
  int height;
  int showWidth;  //!< the show's frame: 768 rows as wide as the size's shape needs
};

void PrintTo(const FillCase& value, std::ostream* out) { *out << value.name; }

class FilledCapture : public CaptureSizeTest, public testing::WithParamInterface<FillCase> {};

TEST_P(FilledCapture, DrawsTheBandAcrossTheWholeVideoOnItsOwnRows) {
  const FillCase& c = GetParam();
  const fs::path video = capture(std::string("fill-") + c.name + ".mkv", {"--lossless", "--fill", "--size", c.size});
  const std::vector<std::uint8_t> frames = framesOf(video, c.width, c.height);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.width) * c.height * kFrames);

  // Video row y shows show row (y + 1/2) * 768 / height, in the scaler's 16.16 steps; the LOUD
  // band is show rows 202 .. 535.
  const std::int64_t step = ((768LL << 16) + c.height / 2) / c.height;
  const auto inBand = [&](int y) {
    const std::int64_t row = (2LL * y + 1) * step >> 17;
    return row >= 202 && row <= 535;
  };
  for (int frame = 0; frame < kFrames; ++frame) {
    const std::uint8_t* first = frames.data() + static_cast<std::size_t>(frame) * c.height * c.width;
    int bandRows = 0;
    int litLeft = 0;
    int litRight = 0;
    for (int y = 0; y < c.height; ++y) {
      const std::uint8_t* row = first + static_cast<std::size_t>(y) * c.width;
      const int lit = static_cast<int>(std::count_if(row, row + c.width, [](std::uint8_t level) { return level != 0; }));
      if (!inBand(y)) {
        ASSERT_EQ(lit, 0) << "row " << y << " lies outside the band, frame " << frame;
        continue;
      }
      // The fixture's faint noise leaves about a pixel in ten at 0: most are lit. A row of a
      // few pixels is held to half, since a few dark ones among 16 are chance, not a side.
      ASSERT_GE(lit, c.width >= 64 ? c.width * 3 / 4 : c.width / 2) << "row " << y << ", frame " << frame;
      ++bandRows;
      litLeft += row[0] != 0;
      litRight += row[c.width - 1] != 0;
    }
    // The first and last columns carry the band as every other does: no side is black. A band
    // of a few rows is held to half, as a short row is above.
    const int edgeRows = bandRows >= 64 ? bandRows * 3 / 4 : bandRows / 2;
    EXPECT_GT(litLeft, edgeRows) << "frame " << frame;
    EXPECT_GT(litRight, edgeRows) << "frame " << frame;
    // 334 show rows, scaled to the height, give or take a row of rounding at each end.
    EXPECT_NEAR(bandRows, 334.0 * c.height / 768, 2.0) << "frame " << frame;
  }

  // The show drawn at its own size, and scaled by ffmpeg's point sampling, is the video.
  const std::string showSize = std::to_string(c.showWidth) + "x768";
  const fs::path show = capture(std::string("fill-") + c.name + "-show.mkv", {"--lossless", "--fill", "--size", showSize});
  ASSERT_EQ(probeStream(show, "v", "width")["width"], std::to_string(c.showWidth));
  const std::vector<std::uint8_t> expected =
      decodeGreyFrames(show, "scale=" + std::to_string(c.width) + ":" + std::to_string(c.height) + ":flags=neighbor");
  ASSERT_EQ(expected.size(), frames.size());
  EXPECT_TRUE(expected == frames);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilledCapture,
                         testing::Values(FillCase{"Hd1080", "1080p", 1920, 1080, 1366},
                                         FillCase{"Qhd1440", "2560x1440", 2560, 1440, 1366},
                                         FillCase{"Uhd2160", "3840x2160", 3840, 2160, 1366},
                                         FillCase{"Vertical", "1080x1920", 1080, 1920, 432},
                                         FillCase{"Square", "1080x1080", 1080, 1080, 768},
                                         FillCase{"Sixteen10", "1920x1200", 1920, 1200, 1228},
                                         FillCase{"Hd720", "720p", 1280, 720, 1366},
                                         // beyond the widest and narrowest frames: stretched across, no black sides
                                         FillCase{"WiderThanTheWidest", "7680x640", 7680, 640, 8192},
                                         FillCase{"Strip", "8192x16", 8192, 16, 8192},
                                         FillCase{"Column", "16x8192", 16, 8192, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureSizeTest, FillingAFourByThreeVideoWritesTheSameBytesAsWithoutFill) {
  // 4:3 is the show's own shape: the frame is 1024 wide, today's frame bit for bit.
  const fs::path filled = capture("fill-4x3.mkv", {"--lossless", "--fill"});
  EXPECT_TRUE(readFile(filled) == readFile(unscaled()));
}

TEST_F(CaptureSizeTest, H264FilledHasNoBlackSides) {
  const fs::path video = capture("fill-1080p.mp4", {"--fill", "--size", "1080p"});
  auto stream = probeStream(video, "v", "codec_name,pix_fmt,width,height");
  EXPECT_EQ(stream["pix_fmt"], "yuv420p");
  ASSERT_EQ(stream["width"], "1920");
  // The outermost columns carry the band's noise where the classic capture has its bars, which
  // H.264 keeps within a level of black.
  for (const char* crop : {"crop=4:400:0:340", "crop=4:400:1916:340"}) {
    const std::vector<std::uint8_t> side = decodeGreyFrames(video, crop);
    ASSERT_EQ(side.size(), 4u * 400 * kFrames);
    EXPECT_GT(*std::max_element(side.begin(), side.end()), 8) << crop << " is dark";
  }
}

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
