// The real morvek-capture with --seconds track: the music once, to the last frame that carries it, and no more.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "CaptureTools.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kFps = 10;
constexpr std::int64_t kSoundFramesPerVideoFrame = 44100 / kFps;

struct TrackCase {
  const char* name;
  double seconds;  //!< of the generated music
};

void PrintTo(const TrackCase& value, std::ostream* out) { *out << value.name; }

class WholeTrack : public testing::TestWithParam<TrackCase> {};

TEST_P(WholeTrack, EndsWithTheLastFrameThatCarriesTheMusicAndCarriesTheMusicExactlyOnce) {
  const ScratchDirectory scratch;
  const fs::path music = scratch / "track.mp3";
  makeMp3(music, {{"sine 440 vol 0.3", GetParam().seconds}});
  const std::int64_t trackFrames = decodedSoundFrames(music);
  ASSERT_NEAR(static_cast<double>(trackFrames), GetParam().seconds * 44100.0, 2.0) << "the fixture is wrong";

  // A small frame keeps a minute of lossless video quick; the timing is what is tested.
  const fs::path video = scratch / "track.mkv";
  const CommandResult result = runCapture({"--lossless", "--size", "64x48", "--fps", std::to_string(kFps),
                                           "--seconds", "track", music.string(), video.string()});
  ASSERT_EQ(result.exitCode, 0) << result.errors;

  // Frame n is on screen from sound frame 4410 n on: the last one starts before the music ends.
  const std::int64_t frames = (trackFrames + kSoundFramesPerVideoFrame - 1) / kSoundFramesPerVideoFrame;
  EXPECT_EQ(probeStream(video, "v", "nb_read_frames")["nb_read_frames"], std::to_string(frames));
  EXPECT_EQ(decodedSoundFrames(video), trackFrames);
  EXPECT_NE(result.errors.find(std::to_string(frames) + " frames"), std::string::npos) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeTrack,
                         testing::Values(TrackCase{"OneSecond", 1.0}, TrackCase{"AMinuteAndMore", 61.3},
                                         // 44,863 sound frames: the last video frame is mostly silence
                                         TrackCase{"NotAWholeNumberOfFrames", 1.0173}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
