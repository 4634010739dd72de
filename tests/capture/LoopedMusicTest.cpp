// The music as the capture hears it: silence before the start, then the track over and over.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "capture/LoopedMusic.h"

namespace morvek {
namespace {

/// A track whose stereo frame i holds left = i + 1 and right = -(i + 1), so every value says where it came from.
LoopedMusic countingTrack(int frames) {
  // Left and right differ in sign, so swapped channels show up as well as a wrong frame. The
  // values are small whole numbers, which float holds exactly, so the tests can compare with
  // ASSERT_EQ.
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<float>(i + 1));
    samples.push_back(-static_cast<float>(i + 1));
  }
  return LoopedMusic(std::move(samples));
}

/// The left value that frame `frame` (>= 0) of the endless track must hold.
float leftAt(std::int64_t frame, std::int64_t trackFrames) { return static_cast<float>(frame % trackFrames + 1); }

TEST(LoopedMusic, WindowWhollyBeforeTheStartIsSilence) {
  const LoopedMusic music = countingTrack(5000);
  std::array<float, 2 * kFftSize> window;
  // The filler is not zero, so the test passes only if copyWindow really writes the silence
  // instead of leaving those samples untouched.
  window.fill(99.0f);
  // The window covers the frames from -kFftSize to -1, so it ends just before the first frame of
  // the track.
  music.copyWindow(-static_cast<std::int64_t>(kFftSize), window);
  for (float value : window) ASSERT_EQ(value, 0.0f);
}

TEST(LoopedMusic, WindowPartlyBeforeTheStartIsSilenceThenTheFirstFrames) {
  const LoopedMusic music = countingTrack(5000);
  std::array<float, 2 * kFftSize> window;
  window.fill(99.0f);
  // The window ends just before frame 735: its last 735 places hold track frames 0 to 734, and the
  // kFftSize - 735 places before them are silent.
  constexpr std::int64_t kStart = 735 - static_cast<std::int64_t>(kFftSize);
  music.copyWindow(kStart, window);
  const std::size_t silent = static_cast<std::size_t>(-kStart);
  for (std::size_t i = 0; i < silent; ++i) ASSERT_EQ(window[2 * i], 0.0f) << i;
  for (std::size_t i = silent; i < kFftSize; ++i) {
    ASSERT_EQ(window[2 * i], static_cast<float>(i - silent + 1)) << i;
    ASSERT_EQ(window[2 * i + 1], -static_cast<float>(i - silent + 1)) << i;
  }
}

// The name becomes the suffix of the generated test's name, so it must be unique in the list and
// made of characters GoogleTest accepts there.
struct LoopCase {
  const char* name;
  int trackFrames;
  std::int64_t windowStart;
};

class LoopedWindow : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopedWindow, HoldsTheFramesFromItsStartModuloTheTrack) {
  const LoopedMusic music = countingTrack(GetParam().trackFrames);
  std::array<float, 2 * kFftSize> window;
  music.copyWindow(GetParam().windowStart, window);
  const std::int64_t start = GetParam().windowStart;
  for (std::size_t i = 0; i < kFftSize; ++i) {
    // The start is reduced modulo the track: 3000 * 50 + 17 begins at track frame 17, whose left
    // value is 18, and with a one-frame track every place holds 1.
    const float expected = leftAt(start + static_cast<std::int64_t>(i), GetParam().trackFrames);
    ASSERT_EQ(window[2 * i], expected) << i;
    ASSERT_EQ(window[2 * i + 1], -expected) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopedWindow,
                         testing::Values(LoopCase{"InsideTheTrack", 10000, 5000 - 2048},
                                         LoopCase{"EndingExactlyAtTheTracksEnd", 3000, 3000 - 2048},
                                         LoopCase{"AcrossTheLoop", 3000, 4000 - 2048},
                                         LoopCase{"ManyLoopsLater", 3000, 3000 * 50 + 17},
                                         LoopCase{"TrackShorterThanTheWindow", 3, 2100},
                                         LoopCase{"OneFrameTrack", 1, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopedMusic, SoundCopiedInPiecesJoinsUpAcrossTheLoop) {
  // A track of 700 frames is shorter than one piece of 735, so the first piece wraps inside
  // itself: place 699 holds 700 and place 700 holds 1. The second piece starts at 735 % 700 = 35,
  // value 36, and the third at 70, value 71.
  const LoopedMusic music = countingTrack(700);
  std::vector<float> sound(2 * 735);
  for (std::int64_t start : {0, 735, 1470}) {
    music.copyFrames(start, sound);
    for (std::size_t i = 0; i < 735; ++i) {
      ASSERT_EQ(sound[2 * i], leftAt(start + static_cast<std::int64_t>(i), 700)) << start << " " << i;
    }
  }
}

}  // namespace
}  // namespace morvek
