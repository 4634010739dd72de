// The music as the capture hears it: silence before the start, then the track over and over, or once; decoded as it
// goes, holding only what is still to be heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "frames/FramesError.h"
#include "frames/StreamedMusic.h"

namespace morvek {
namespace {

/// A track whose stereo frame i holds left = i + 1 and right = -(i + 1), so every value
/// says where it came from. It comes in pieces of an odd size, as a decoder's do.
class CountingTrack final : public MusicSource {
 public:
  // `frames` may be 0, in which case the first read already reports the end.
  explicit CountingTrack(std::int64_t frames) : frames_(frames) {}

  // Hands out the least of one piece, the room in `stereo` and what is left of the track, so a
  // short count doesn't mean the end; only 0 does, once `next_` has reached `frames_`.
  std::size_t read(std::span<float> stereo) override {
    constexpr std::int64_t kPiece = 1151;
    const std::int64_t count = std::min({kPiece, static_cast<std::int64_t>(stereo.size() / 2), frames_ - next_});
    for (std::int64_t i = 0; i < count; ++i) {
      // Counting from 1 keeps the value 0 for silence, so a missing frame can't pass for the first
      // one. A float holds whole numbers exactly up to 16777216; beyond that, neighbouring frames
      // could look alike.
      stereo[2 * i] = static_cast<float>(next_ + i + 1);
      stereo[2 * i + 1] = -static_cast<float>(next_ + i + 1);
    }
    next_ += count;
    return static_cast<std::size_t>(count);
  }

  // The count lets the tests tell a loop played from held frames apart from one decoded again.
  void rewind() override {
    next_ = 0;
    ++rewinds_;
  }

  int rewinds() const { return rewinds_; }

 private:
  std::int64_t frames_;
  std::int64_t next_ = 0;
  int rewinds_ = 0;
};

/// The left value that frame `frame` (>= 0) of the endless looped track must hold.
float leftAt(std::int64_t frame, std::int64_t trackFrames) { return static_cast<float>(frame % trackFrames + 1); }

TEST(StreamedMusic, WindowWhollyBeforeTheStartIsSilence) {
  CountingTrack track(5000);
  StreamedMusic music(track, AfterTheTrack::Loop);
  std::array<float, 2 * kFftSize> window;
  // Filling with 99 first shows that the silence is really written and not just left over from an
  // empty buffer.
  window.fill(99.0f);
  // The window covers frames -2048 to -1 and ends right before the first frame of the track.
  music.copyWindow(-static_cast<std::int64_t>(kFftSize), window);
  for (float value : window) ASSERT_EQ(value, 0.0f);
}

TEST(StreamedMusic, WindowPartlyBeforeTheStartIsSilenceThenTheFirstFrames) {
  CountingTrack track(5000);
  StreamedMusic music(track, AfterTheTrack::Loop);
  std::array<float, 2 * kFftSize> window;
  window.fill(99.0f);
  // 735 - 2048 = -1313, so 1313 silent frames come first and the remaining 735 hold the values 1
  // to 735.
  constexpr std::int64_t kStart = 735 - static_cast<std::int64_t>(kFftSize);
  music.copyWindow(kStart, window);
  const std::size_t silent = static_cast<std::size_t>(-kStart);
  for (std::size_t i = 0; i < silent; ++i) ASSERT_EQ(window[2 * i], 0.0f) << i;
  for (std::size_t i = silent; i < kFftSize; ++i) {
    ASSERT_EQ(window[2 * i], static_cast<float>(i - silent + 1)) << i;
    ASSERT_EQ(window[2 * i + 1], -static_cast<float>(i - silent + 1)) << i;
  }
}

struct LoopCase {
  const char* name;
  std::int64_t trackFrames;
  std::int64_t windowStart;
};

class LoopedWindow : public testing::TestWithParam<LoopCase> {};

// For AcrossTheLoop the window starts at frame 1952 of a 3000-frame track. Position 1047 holds the
// last frame, 3000, and position 1048 must hold 1 again.
TEST_P(LoopedWindow, HoldsTheFramesFromItsStartModuloTheTrack) {
  CountingTrack track(GetParam().trackFrames);
  StreamedMusic music(track, AfterTheTrack::Loop);
  std::array<float, 2 * kFftSize> window;
  music.copyWindow(GetParam().windowStart, window);
  const std::int64_t start = GetParam().windowStart;
  for (std::size_t i = 0; i < kFftSize; ++i) {
    const float expected = leftAt(start + static_cast<std::int64_t>(i), GetParam().trackFrames);
    ASSERT_EQ(window[2 * i], expected) << i;
    ASSERT_EQ(window[2 * i + 1], -expected) << i;
  }
}

// Being longer than `kHeldTrackFrames` puts this track on the path that rewinds the source,
// whereas the short tracks loop from memory.
constexpr std::int64_t kLongTrack = StreamedMusic::kHeldTrackFrames + 1001;  // decoded anew for each loop

// The windows start far into the music without any earlier call, so the stream has to get there by
// itself. A track of 1 or 3 frames repeats many times inside one window; at 3 * kLongTrack + 5 the
// first value is 6.
INSTANTIATE_TEST_SUITE_P(Cases, LoopedWindow,
                         testing::Values(LoopCase{"InsideTheTrack", 10000, 5000 - 2048},
                                         LoopCase{"EndingExactlyAtTheTracksEnd", 3000, 3000 - 2048},
                                         LoopCase{"AcrossTheLoop", 3000, 4000 - 2048},
                                         LoopCase{"ManyLoopsLater", 3000, 3000 * 50 + 17},
                                         LoopCase{"TrackShorterThanTheWindow", 3, 2100},
                                         LoopCase{"OneFrameTrack", 1, 5000},
                                         LoopCase{"LongTrackAcrossTheLoop", kLongTrack, kLongTrack - 1000},
                                         LoopCase{"LongTrackLoopsLater", kLongTrack, 3 * kLongTrack + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

/// Walks through `frames` of the music as a capture does: sound in pieces of `piece`
/// frames, forgetting what is behind, and checks every frame against `expected`.
template <typename Expected>
std::int64_t walk(StreamedMusic& music, std::int64_t frames, std::int64_t piece, Expected expected) {
  // The walk only goes forward, since frames given to `forgetBefore` may not be asked for again.
  // The last piece is always copied whole, so it may run past `frames`.
  std::vector<float> sound(static_cast<std::size_t>(2 * piece));
  std::int64_t mostHeld = 0;
  for (std::int64_t start = 0; start < frames; start += piece) {
    music.copyFrames(start, sound);
    for (std::int64_t i = 0; i < piece; ++i) {
      EXPECT_EQ(sound[static_cast<std::size_t>(2 * i)], expected(start + i)) << start + i;
      // Stops at the first wrong frame, because one slip would make nearly all later frames fail
      // too and flood the output.
      if (sound[static_cast<std::size_t>(2 * i)] != expected(start + i)) return mostHeld;
    }
    music.forgetBefore(start + piece);
    // Measured after forgetting, so this is what stays held between two pieces, not the peak while
    // copying.
    mostHeld = std::max(mostHeld, music.heldFrames());
  }
  return mostHeld;
}

// The 2205 frames cross the loop at 700, 1400 and 2100, none of them on the border of a 735-frame
// piece.
TEST(StreamedMusic, SoundCopiedInPiecesJoinsUpAcrossTheLoop) {
  CountingTrack track(700);
  StreamedMusic music(track, AfterTheTrack::Loop);
  walk(music, 3 * 735, 735, [](std::int64_t frame) { return leftAt(frame, 700); });
  EXPECT_EQ(track.rewinds(), 0) << "a short track is held, not decoded again";
}

TEST(StreamedMusic, LongTrackLoopsByDecodingAgainWhileHoldingAFewSecondsAtMost) {
  CountingTrack track(kLongTrack);
  StreamedMusic music(track, AfterTheTrack::Loop);
  const std::int64_t mostHeld =
      walk(music, 4 * kLongTrack, 16384, [](std::int64_t frame) { return leftAt(frame, kLongTrack); });
  // The last piece reaches a little into a fifth pass.
  EXPECT_EQ(track.rewinds(), 4);
  // The bound is one forgetting run plus one piece plus one read. The track's length is no part of
  // it, so memory doesn't grow with longer music.
  EXPECT_LE(mostHeld, StreamedMusic::kForgetRunFrames + 16384 + static_cast<std::int64_t>(StreamedMusic::kReadFrames));
}

TEST(StreamedMusic, TrackHeardOnceIsFollowedBySilenceAndTellsItsLength) {
  constexpr std::int64_t kFrames = 300001;
  CountingTrack track(kFrames);
  StreamedMusic music(track, AfterTheTrack::Silence);
  // Must be asked before the walk: while the end is still unknown, the given position comes back
  // unchanged, and asking doesn't decode the track to its end, as the next check shows.
  EXPECT_EQ(music.musicEndAtOrBefore(1000), 1000);
  EXPECT_FALSE(music.trackFrames().has_value()) << "the end is not decoded yet";
  // The piece starting at 300000 holds a single frame of music and then 999 of silence, so the
  // change falls inside a piece. Walking 5000 frames further checks that the silence lasts.
  const std::int64_t mostHeld = walk(music, kFrames + 5000, 1000, [](std::int64_t frame) {
    return frame < kFrames ? static_cast<float>(frame + 1) : 0.0f;
  });
  EXPECT_EQ(music.trackFrames(), kFrames);
  // Now that the end is known, a position beyond it is pulled back to the track's length.
  EXPECT_EQ(music.musicEndAtOrBefore(kFrames + 10), kFrames);
  EXPECT_EQ(track.rewinds(), 0);
  EXPECT_LE(mostHeld, StreamedMusic::kForgetRunFrames + 1000 + static_cast<std::int64_t>(StreamedMusic::kReadFrames));
}

TEST(StreamedMusic, TrackWithoutAnyFrameIsAnError) {
  CountingTrack track(0);
  StreamedMusic music(track, AfterTheTrack::Loop);
  std::array<float, 2 * kFftSize> window;
  // An empty track can never fill a window, and looping it would go on for ever, so copying
  // throws. The stream is built outside the check, which means the error is expected from the copy
  // and not from the constructor.
  EXPECT_THROW(music.copyWindow(0, window), FramesError);
}

}  // namespace
}  // namespace morvek
