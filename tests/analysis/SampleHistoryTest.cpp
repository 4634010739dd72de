// Where the analysis window sits in the sample history: the device's allowance, the moment
// the picture is seen, and the newest sample mixed so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AnalysisWindow.h"
#include "analysis/SampleHistory.h"

namespace morvek {
namespace {

/// Ten blocks of 1024 frames, appended 1000 us apart; frame i holds i + 1 on the left
/// and -(i + 1) on the right, so 0 is silence and a window names the frames it holds.
constexpr std::size_t kBlock = 1024;
constexpr int kBlocks = 10;
constexpr std::uint64_t kFirstBlockMicros = 1000000;
constexpr std::uint64_t kLastBlockMicros = kFirstBlockMicros + 1000u * (kBlocks - 1);
constexpr std::int64_t kNewestBlockStart = (kBlocks - 1) * kBlock;

void appendBlocks(SampleHistory& history, int blocks) {
  std::vector<float> block(2 * kBlock);
  for (int b = 0; b < blocks; ++b) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      block[2 * i] = static_cast<float>(b * kBlock + i + 1);
      block[2 * i + 1] = -block[2 * i];
    }
    history.append(block, kFirstBlockMicros + 1000u * static_cast<std::uint64_t>(b));
  }
}

/// The moment `frames` frames after the newest block was mixed (1 us late, so that
/// rounding down lands on the frame itself).
std::uint64_t framesAfterTheNewestBlock(std::int64_t frames) {
  return kLastBlockMicros + static_cast<std::uint64_t>(frames) * 1000000u / kSampleRate + 1;
}

/// The frame each slot of a window holds, checked to run on without a gap.
std::int64_t firstFrameOf(const std::array<float, 2 * kFftSize>& window) {
  const auto first = static_cast<std::int64_t>(window[0]) - 1;
  for (std::size_t i = 0; i < kFftSize; ++i) {
    EXPECT_EQ(window[2 * i], static_cast<float>(first + 1 + static_cast<std::int64_t>(i))) << "slot " << i;
    EXPECT_EQ(window[2 * i + 1], -window[2 * i]) << "slot " << i;
  }
  return first;
}

struct PlacementCase {
  const char* name;
  std::optional<std::size_t> deviceLatency;  //!< set once the device plays; else the 1024 it was made with
  std::int64_t seenAfterNewestBlock;         //!< frames from the newest block's mixing to the picture being seen
  std::int64_t expectedFirst;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, CoversTheFramesCentredOnTheOneHeardWhenThePictureIsSeen) {
  const PlacementCase& c = GetParam();
  SampleHistory history(kSampleRate, 1024, 8192);
  if (c.deviceLatency) history.setDeviceLatency(*c.deviceLatency);
  appendBlocks(history, kBlocks);
  std::array<float, 2 * kFftSize> window;
  history.copyWindowSeenAt(framesAfterTheNewestBlock(c.seenAfterNewestBlock), window);
  EXPECT_EQ(firstFrameOf(window), c.expectedFirst);
}

constexpr std::int64_t kHalf = kFftSize / 2;
constexpr std::int64_t kMixedEnd = kBlocks * kBlock;

INSTANTIATE_TEST_SUITE_P(
    Placement, WindowPlacementTest,
    ::testing::Values(
        // One device buffer after it was mixed, the newest block starts to sound.
        PlacementCase{"centred_where_the_newest_block_starts_to_sound", std::nullopt, 1024, kNewestBlockStart - kHalf},
        PlacementCase{"seen_half_a_block_sooner_is_half_a_block_earlier", std::nullopt, 512,
                      kNewestBlockStart - 512 - kHalf},
        PlacementCase{"a_smaller_device_buffer_sounds_sooner", 512, 0, kNewestBlockStart - 512 - kHalf},
        PlacementCase{"a_larger_device_buffer_sounds_later", 2048, 1024, kNewestBlockStart - 1024 - kHalf},
        // The second half of the window would need frames the mixer has not made yet.
        PlacementCase{"unmixed_frames_end_it_at_the_newest", std::nullopt, 1536, kMixedEnd - 2 * kHalf},
        PlacementCase{"long_after_the_last_block_it_ends_at_the_newest", std::nullopt, 5 * kSampleRate,
                      kMixedEnd - 2 * kHalf}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST(SampleHistory, FramesBeforeTheFirstAreSilence) {
  SampleHistory history(kSampleRate, 1024, 8192);
  appendBlocks(history, 1);
  std::array<float, 2 * kFftSize> window;
  window.fill(-1.0f);
  // The first frame is heard one device buffer after its block; the window's first half precedes it.
  history.copyWindowSeenAt(kFirstBlockMicros + 1024u * 1000000u / kSampleRate + 1, window);
  EXPECT_EQ(window[2 * (kHalf - 1)], 0.0f);
  EXPECT_EQ(window[2 * (kHalf - 1) + 1], 0.0f);
  EXPECT_EQ(window[2 * kHalf], 1.0f);
  EXPECT_EQ(window[2 * (kFftSize - 1)], static_cast<float>(kBlock));
}

TEST(SampleHistory, NothingMixedYetIsSilence) {
  SampleHistory history(kSampleRate, 1024, 8192);
  std::array<float, 2 * kFftSize> window;
  window.fill(-1.0f);
  history.copyWindowSeenAt(kFirstBlockMicros, window);
  EXPECT_TRUE(std::all_of(window.begin(), window.end(), [](float v) { return v == 0.0f; }));
}

TEST(SampleHistory, NewestWindowEndsAtTheNewestFrameWhateverTheDeviceLatency) {
  for (const std::size_t latency : {std::size_t{0}, std::size_t{1024}, std::size_t{4096}}) {
    SampleHistory history(kSampleRate, latency, 8192);
    appendBlocks(history, kBlocks);
    std::array<float, 2 * kFftSize> window;
    history.copyNewestWindow(window);
    EXPECT_EQ(firstFrameOf(window), kMixedEnd - 2 * kHalf) << "latency " << latency;
  }
}

TEST(SampleHistory, NewestWindowSetBackEndsThatManyFramesEarlier) {
  for (const std::size_t back : {std::size_t{1}, std::size_t{300}, std::size_t{3000}}) {
    SampleHistory history(kSampleRate, 1024, 8192);
    appendBlocks(history, kBlocks);
    std::array<float, 2 * kFftSize> window;
    history.copyNewestWindow(window, back);
    EXPECT_EQ(firstFrameOf(window), kMixedEnd - 2 * kHalf - static_cast<std::int64_t>(back)) << "back " << back;
  }
}

TEST(SampleHistory, NewestWindowOfAShortHistoryStartsInSilence) {
  SampleHistory history(kSampleRate, 0, 8192);
  appendBlocks(history, 1);
  std::array<float, 2 * kFftSize> window;
  window.fill(-1.0f);
  history.copyNewestWindow(window);
  EXPECT_EQ(window[2 * (kFftSize - kBlock - 1)], 0.0f);
  EXPECT_EQ(window[2 * (kFftSize - kBlock)], 1.0f);
  EXPECT_EQ(window[2 * (kFftSize - 1)], static_cast<float>(kBlock));
}

struct RuleCase {
  std::int64_t heardFrame;
  std::int64_t mixedEnd;
  std::int64_t expectedStart;
};

TEST(AnalysisWindow, StartsHalfAWindowBeforeTheHeardFrameUnlessThatPassesTheNewestMixed) {
  constexpr RuleCase kCases[] = {
      {5000, 100000, 5000 - 1024},
      {5000, 6024, 5000 - 1024},  // ends exactly at the newest frame
      {5000, 6000, 6000 - 2048},
      {0, 100000, -1024},  // before the music starts: the first half is silence
  };
  for (const RuleCase& c : kCases) {
    EXPECT_EQ(analysisWindowStart(c.heardFrame, c.mixedEnd), c.expectedStart)
        << "heard " << c.heardFrame << ", mixed until " << c.mixedEnd;
  }
  EXPECT_EQ(analysisWindowStart(5000), 5000 - 1024) << "without a mixer limit";
}

}  // namespace
}  // namespace morvek
