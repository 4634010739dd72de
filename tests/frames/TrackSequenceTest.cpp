// Several tracks heard as one: back to back without a gap, the failing ones told once and left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frames/FramesError.h"
#include "frames/TrackSequence.h"

namespace morvek {
namespace {

/// Track t's frame i holds left = 1000 t + i and right = -(1000 t + i), so every value says
/// where it came from. With `failAfter` >= 0 a read past that many frames throws, as a
/// decoder does on a file damaged midway.
class MarkedTrack final : public MusicSource {
 public:
  MarkedTrack(int track, std::int64_t frames, std::int64_t failAfter) : track_(track), frames_(frames), failAfter_(failAfter) {}

  std::size_t read(std::span<float> stereo) override {
    constexpr std::int64_t kPiece = 7;  // odd pieces, as a decoder gives them
    // This is tested before the length, so the error comes on the call after the last good frame,
    // never in place of frames already due. With `failAfter` 16 and room enough, the calls give 7,
    // 7 and 2 frames, and the fourth throws. With 0 the very first call throws.
    if (failAfter_ >= 0 && next_ >= failAfter_) throw FramesError("track " + std::to_string(track_) + " broke");
    // The span holds two floats a frame, hence the half. At the end `frames_ - next_` is 0, and
    // the 0 returned is what says the track is over: 30 frames come as 7, 7, 7, 7, 2, then 0.
    std::int64_t count = std::min({kPiece, static_cast<std::int64_t>(stereo.size() / 2), frames_ - next_});
    if (failAfter_ >= 0) count = std::min(count, failAfter_ - next_);
    for (std::int64_t i = 0; i < count; ++i) {
      // Whole numbers this small are exact in a float, so the tests can compare whole vectors
      // without a tolerance.
      stereo[2 * i] = static_cast<float>(1000 * track_ + next_ + i);
      stereo[2 * i + 1] = -stereo[2 * i];
    }
    next_ += count;
    return static_cast<std::size_t>(count);
  }

  // The break point stays, so a track read again from here breaks at the same frame.
  void rewind() override { next_ = 0; }

 private:
  int track_;
  std::int64_t frames_;
  std::int64_t failAfter_;
  std::int64_t next_ = 0;
};

/// How each test track behaves: its length, or that it cannot be opened, or where it breaks.
struct TrackPlan {
  // The tests fill these by position: {30} is a sound track, {12, false} does not open, {30, true,
  // 16} breaks after 16 frames.
  std::int64_t frames = 0;
  bool opens = true;
  std::int64_t failAfter = -1;
};

/// A sequence over `plans`, with every open and every skip written down.
struct Fixture {
  // Both callbacks hold `this`, so a fixture must stay where it was built; a copy's sequence would
  // go on writing into the first one's lists.
  explicit Fixture(std::vector<TrackPlan> trackPlans)
      : plans(std::move(trackPlans)),
        sequence(
            plans.size(),
            [this](std::size_t index) -> std::unique_ptr<MusicSource> {
              // Noted before the refusal below, so a failed try counts as an open too.
              opened.push_back(static_cast<int>(index));
              if (!plans[index].opens) throw FramesError("cannot open track " + std::to_string(index));
              return std::make_unique<MarkedTrack>(static_cast<int>(index), plans[index].frames,
                                                   plans[index].failAfter);
            },
            [this](const std::string& reason) { skips.push_back(reason); }) {}

  /// The left values of one whole pass, read in pieces of `piece` frames.
  std::vector<float> pass(std::size_t piece = 5) {
    // Reads on from wherever the sequence stands: a second pass needs `sequence.rewind()` first.
    // An error from the sequence leaves through here, and the frames gathered so far are lost with
    // it.
    std::vector<float> lefts;
    std::vector<float> stereo(2 * piece);
    for (;;) {
      const std::size_t frames = sequence.read(stereo);
      if (frames == 0) return lefts;
      for (std::size_t i = 0; i < frames; ++i) lefts.push_back(stereo[2 * i]);
    }
  }

  std::vector<TrackPlan> plans;
  std::vector<int> opened;
  std::vector<std::string> skips;
  // Declared last, so the lists its callbacks use are built before it and outlive it.
  TrackSequence sequence;
};

/// The left values of track `track`'s frames from..to-1.
std::vector<float> framesOf(int track, std::int64_t from, std::int64_t to) {
  std::vector<float> lefts;
  for (std::int64_t i = from; i < to; ++i) lefts.push_back(static_cast<float>(1000 * track + i));
  return lefts;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TrackSequence, PlaysTheTracksBackToBackAndMarksWhereEachStarts) {
  Fixture fixture({{30}, {12}, {41}});
  EXPECT_EQ(fixture.pass(), joined({framesOf(0, 0, 30), framesOf(1, 0, 12), framesOf(2, 0, 41)}));
  // Each start is the sum of the lengths before it: 0, 30, 30 + 12 = 42; with the last 41 the pass
  // is 83 frames.
  EXPECT_EQ(fixture.sequence.firstPassStarts(),
            (std::vector<TrackSequence::TrackStart>{{0, 0}, {1, 30}, {2, 42}}));
  EXPECT_EQ(fixture.sequence.firstPassFrames(), 83);
  EXPECT_TRUE(fixture.skips.empty());
}

TEST(TrackSequence, TellsTheTrackHeardAtAFrameOnEveryPass) {
  Fixture fixture({{30}, {12}, {41}});
  EXPECT_EQ(fixture.sequence.trackAt(0), std::nullopt);  // nothing heard yet
  fixture.pass();
  // The first and last frame of each track, then later passes, which wrap at 83: 3 * 83 + 50 is
  // frame 50 of its pass, past 42 and so in track 2.
  const std::pair<std::int64_t, std::size_t> heard[] = {{0, 0}, {29, 0}, {30, 1}, {41, 1}, {42, 2}, {82, 2},
                                                        {83, 0}, {83 + 30, 1}, {3 * 83 + 50, 2}};
  for (const auto& [frame, track] : heard) EXPECT_EQ(fixture.sequence.trackAt(frame), track) << frame;
}

TEST(TrackSequence, OpensEachTrackOnlyWhenTheOneBeforeHasEnded) {
  Fixture fixture({{30}, {12}, {41}});
  // 20 frames fit inside the first track's 30, so no read of this size has a reason to open track
  // 1.
  std::vector<float> stereo(2 * 20);
  fixture.sequence.read(stereo);
  EXPECT_EQ(fixture.opened, std::vector<int>{0});
}

TEST(TrackSequence, RewindStartsTheListAgainAndKeepsTheFirstPassMarks) {
  Fixture fixture({{30}, {12}});
  const std::vector<float> first = fixture.pass();
  fixture.sequence.rewind();
  EXPECT_EQ(fixture.pass(), first);
  EXPECT_EQ(fixture.sequence.firstPassStarts(), (std::vector<TrackSequence::TrackStart>{{0, 0}, {1, 30}}));
  EXPECT_EQ(fixture.sequence.firstPassFrames(), 42);
}

TEST(TrackSequence, ATrackThatDoesNotOpenIsToldOnceAndLeftOutOfEveryPass) {
  Fixture fixture({{30}, {12, false}, {41}});
  const std::vector<float> first = fixture.pass();
  EXPECT_EQ(first, joined({framesOf(0, 0, 30), framesOf(2, 0, 41)}));
  // The last track keeps its index 2 in the list, but starts at 30, since the one left out takes
  // no time.
  EXPECT_EQ(fixture.sequence.firstPassStarts(), (std::vector<TrackSequence::TrackStart>{{0, 0}, {2, 30}}));
  fixture.sequence.rewind();
  EXPECT_EQ(fixture.pass(), first);
  EXPECT_EQ(fixture.skips, std::vector<std::string>{"cannot open track 1"});
  // Track 1 is tried in the first pass only; the second goes straight from 0 to 2.
  EXPECT_EQ(fixture.opened, (std::vector<int>{0, 1, 2, 0, 2}));
}

TEST(TrackSequence, ATrackThatBreaksBeforeItsFirstFrameIsLeftOut) {
  Fixture fixture({{30, true, 0}, {12}});
  EXPECT_EQ(fixture.pass(), framesOf(1, 0, 12));
  EXPECT_EQ(fixture.skips, std::vector<std::string>{"track 0 broke"});
  EXPECT_EQ(fixture.sequence.firstPassStarts(), (std::vector<TrackSequence::TrackStart>{{1, 0}}));
}

TEST(TrackSequence, ATrackThatBreaksMidwayKeepsWhatItGaveOnEveryPassAndIsToldOnce) {
  Fixture fixture({{30, true, 16}, {12}});
  const std::vector<float> first = fixture.pass();
  EXPECT_EQ(first, joined({framesOf(0, 0, 16), framesOf(1, 0, 12)}));
  fixture.sequence.rewind();
  EXPECT_EQ(fixture.pass(), first);
  EXPECT_EQ(fixture.skips, std::vector<std::string>{"track 0 broke"});
}

TEST(TrackSequence, NoTrackThatPlaysIsAnError) {
  // One track fails at opening and the other at its first read; both are told before the error
  // ends the pass.
  Fixture fixture({{30, false}, {12, true, 0}});
  EXPECT_THROW(fixture.pass(), FramesError);
  EXPECT_EQ(fixture.skips, (std::vector<std::string>{"cannot open track 0", "track 1 broke"}));
}

TEST(TrackSequence, OneTracksOwnErrorIsTheSequencesAsIfReadAlone) {
  Fixture unopened({{30, false}});
  try {
    unopened.pass();
    // Without this, a pass that ended normally would skip the catch and its check of the text.
    FAIL() << "no error";
  } catch (const FramesError& error) {
    EXPECT_STREQ(error.what(), "cannot open track 0");
  }
  // Ten frames are heard before this break, yet with no other track to go on to it is an error and
  // not a skip.
  Fixture broken({{30, true, 10}});
  EXPECT_THROW(broken.pass(), FramesError);
  EXPECT_TRUE(unopened.skips.empty());
  EXPECT_TRUE(broken.skips.empty());
}

}  // namespace
}  // namespace morvek
