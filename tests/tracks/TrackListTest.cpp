// The list of tracks: each once per pass, shuffle and its history, loop, dropped tracks, the 3-second rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tracks/TrackList.h"

namespace morvek {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// The folder in front lets the tests tell path from name(), which they expect without it.
std::vector<Track> tracksNamed(const std::vector<std::string>& names) {
  std::vector<Track> tracks;
  for (const std::string& name : names) tracks.push_back({"music/" + name});
  return tracks;
}

/// The names played from the current track on, `steps` tracks long (fewer when the show ends).
std::vector<std::string> playFor(TrackList& list, int steps) {
  std::vector<std::string> heard;
  // ended() is asked first because current() is null after the end. The list is left on the track
  // after the last one heard, so a second call carries on without a repeat.
  for (int step = 0; step < steps && !list.ended(); ++step) {
    heard.push_back(list.current()->name());
    list.next();
  }
  return heard;
}

const std::vector<std::string> kFive = {"a", "b", "c", "d", "e"};

TEST(TrackList, InOrderEachTrackOnceThenTheShowEnds) {
  TrackList list(tracksNamed({"a", "b", "c"}), {});
  EXPECT_EQ(list.current()->path, "music/a");
  EXPECT_EQ(list.count(), 3u);
  // Ten steps are asked for, but the show ends after three.
  EXPECT_THAT(playFor(list, 10), ElementsAre("a", "b", "c"));
  EXPECT_TRUE(list.ended());
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_FALSE(list.next());
}

TEST(TrackList, NextOnTheLastTrackWithoutLoopEndsTheShow) {
  TrackList list(tracksNamed({"a", "b"}), {});
  // next() returns whether there is a track to play after the move.
  EXPECT_TRUE(list.next());
  EXPECT_FALSE(list.next());
  EXPECT_TRUE(list.ended());
}

TEST(TrackList, LoopStartsANewPassFromTheFirstTrack) {
  TrackList list(tracksNamed({"a", "b", "c"}), {.loop = true});
  EXPECT_THAT(playFor(list, 7), ElementsAre("a", "b", "c", "a", "b", "c", "a"));
  EXPECT_FALSE(list.ended());
}

TEST(TrackList, NumbersCountWithinEachPass) {
  TrackList list(tracksNamed({"a", "b", "c"}), {.loop = true});
  std::vector<std::size_t> numbers;
  // The number starts again at 1 with each pass, so the fourth step gives 1 and not 4.
  for (int step = 0; step < 5; ++step, list.next()) numbers.push_back(list.currentNumber());
  EXPECT_THAT(numbers, ElementsAre(1u, 2u, 3u, 1u, 2u));
}

TEST(TrackList, ShufflePlaysEveryTrackOncePerPassInANewOrderEachPass) {
  TrackList list(tracksNamed(kFive), {.shuffle = true, .loop = true, .seed = 7});
  std::vector<std::vector<std::string>> passes;
  // Five steps use up one pass and move the list to the first track of the next, so each call
  // hears one whole pass.
  for (int pass = 0; pass < 6; ++pass) passes.push_back(playFor(list, 5));
  for (const auto& pass : passes) EXPECT_THAT(pass, UnorderedElementsAreArray(kFive));
  // Six passes of five tracks all in one order would be a shuffle that does not shuffle.
  EXPECT_NE(std::count(passes.begin(), passes.end(), passes.front()), 6);
  // A fair shuffle may also give the sorted order now and then; the fixed seed keeps the outcome
  // the same from run to run.
  EXPECT_NE(passes.front(), kFive);
  // A pass never begins with the track that ended the one before.
  for (std::size_t pass = 1; pass < passes.size(); ++pass) EXPECT_NE(passes[pass].front(), passes[pass - 1].back());
}

TEST(TrackList, ShuffleWithoutLoopEndsAfterOnePass) {
  TrackList list(tracksNamed(kFive), {.shuffle = true, .seed = 3});
  EXPECT_THAT(playFor(list, 20), UnorderedElementsAreArray(kFive));
  EXPECT_TRUE(list.ended());
}

TEST(TrackList, TheSameSeedGivesTheSameOrder) {
  TrackList first(tracksNamed(kFive), {.shuffle = true, .loop = true, .seed = 42});
  TrackList second(tracksNamed(kFive), {.shuffle = true, .loop = true, .seed = 42});
  // Fifteen steps are three passes, so the orders drawn for later passes must agree too.
  EXPECT_EQ(playFor(first, 15), playFor(second, 15));
}

TEST(TrackList, PreviousRetracesWhatWasPlayedAcrossPassesAndNextReplaysIt) {
  TrackList list(tracksNamed(kFive), {.shuffle = true, .loop = true, .seed = 11});
  // Eight steps leave the list on the ninth track, which is not in `heard`. Going back therefore
  // yields exactly the eight names in reverse, and stops on the first track, where previous()
  // answers RestartCurrent.
  const std::vector<std::string> heard = playFor(list, 8);  // into the second pass
  std::vector<std::string> back;
  while (list.previous(0) == PreviousStep::PlayPrevious) back.push_back(list.current()->name());
  const std::vector<std::string> expected(heard.rbegin(), heard.rend());
  EXPECT_EQ(back, expected);
  EXPECT_EQ(list.current()->name(), heard.front());
  // Going forward again must follow the history, even over the end of the pass, and not draw a new
  // order.
  EXPECT_EQ(playFor(list, 8), heard);
}

TEST(TrackList, PreviousGoesBackOnlyWithinTheFirstThreeSeconds) {
  struct Case {
    std::uint32_t heardMs;
    PreviousStep step;
    const char* current;
  };
  // The window excludes its own end: 2999 ms still goes back, while kPreviousTrackWindowMs
  // restarts the track.
  for (const Case& c : {Case{0, PreviousStep::PlayPrevious, "a"}, Case{2999, PreviousStep::PlayPrevious, "a"},
                        Case{kPreviousTrackWindowMs, PreviousStep::RestartCurrent, "b"},
                        Case{60000, PreviousStep::RestartCurrent, "b"}}) {
    TrackList list(tracksNamed({"a", "b", "c"}), {});
    // Moves to b, so that there is a track to go back to.
    list.next();
    EXPECT_EQ(list.previous(c.heardMs), c.step) << c.heardMs;
    EXPECT_EQ(list.current()->name(), c.current) << c.heardMs;
  }
}

TEST(TrackList, PreviousOnTheFirstTrackRestartsIt) {
  TrackList list(tracksNamed({"a", "b"}), {.loop = true});
  // Going back does not wrap round to the last track, even in a loop and well within the window.
  EXPECT_EQ(list.previous(100), PreviousStep::RestartCurrent);
  EXPECT_EQ(list.current()->name(), "a");
}

TEST(TrackList, ADroppedTrackLeavesThisPassTheHistoryAndLaterPasses) {
  TrackList list(tracksNamed({"a", "b", "c"}), {.loop = true});
  list.next();
  ASSERT_EQ(list.current()->name(), "b");
  // Dropping b moves on to c, which takes over number 2 of the 2 left. Going back from c then
  // skips b and lands on a, and the passes that follow are a, c.
  EXPECT_TRUE(list.dropCurrent());
  EXPECT_EQ(list.current()->name(), "c");
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(list.currentNumber(), 2u);
  EXPECT_EQ(list.previous(0), PreviousStep::PlayPrevious);
  EXPECT_EQ(list.current()->name(), "a");
  EXPECT_THAT(playFor(list, 5), ElementsAre("a", "c", "a", "c", "a"));
}

TEST(TrackList, DroppingTheLastTrackWithoutLoopEndsTheShow) {
  TrackList list(tracksNamed({"a", "b"}), {});
  list.next();
  // False means nothing is left to play after the drop, although a is still in the list.
  EXPECT_FALSE(list.dropCurrent());
  EXPECT_TRUE(list.ended());
}

TEST(TrackList, DroppingEveryTrackEndsEvenALoopedShow) {
  TrackList list(tracksNamed({"a", "b", "c"}), {.shuffle = true, .loop = true, .seed = 5});
  int drops = 0;
  // Each drop also moves on, and in a loop it goes into a new pass while tracks remain, so three
  // tracks take exactly three drops.
  while (!list.ended()) {
    list.dropCurrent();
    ++drops;
  }
  EXPECT_EQ(drops, 3);
  EXPECT_EQ(list.count(), 0u);
  EXPECT_FALSE(list.next());
}

TEST(TrackList, UpcomingIsWhatNextMovesToAcrossPassesAndInShuffle) {
  for (const TrackOrder order : {TrackOrder{}, TrackOrder{.loop = true}, TrackOrder{.shuffle = true, .loop = true, .seed = 9}}) {
    TrackList list(tracksNamed(kFive), order);
    // Twelve steps over five tracks cross the end of a pass twice in a loop, where upcoming() must
    // already know the first track of an order not yet begun. Without a loop the later steps
    // compare "(end)" with itself.
    for (int step = 0; step < 12; ++step) {
      const Track* upcoming = list.upcoming();
      // The name is copied before next(), so the check does not rest on the pointer outliving the
      // move.
      const std::string expected = upcoming != nullptr ? upcoming->name() : "(end)";
      list.next();
      EXPECT_EQ(list.ended() ? "(end)" : list.current()->name(), expected) << step;
    }
  }
}

TEST(TrackList, AnUpcomingTrackThatCannotPlayIsDroppedAndTheOneAfterComesUp) {
  TrackList list(tracksNamed({"a", "b", "c"}), {.loop = true});
  ASSERT_EQ(list.upcoming()->name(), "b");
  // Only the track ahead goes: the current one plays on, and c moves up to follow it.
  list.dropUpcoming();
  EXPECT_EQ(list.current()->name(), "a");
  EXPECT_EQ(list.upcoming()->name(), "c");
  EXPECT_EQ(list.count(), 2u);
  EXPECT_THAT(playFor(list, 4), ElementsAre("a", "c", "a", "c"));
}

TEST(TrackList, DroppingTheOnlyUpcomingTrackOfALoopLetsTheCurrentOneFinish) {
  TrackList list(tracksNamed({"only"}), {.loop = true});
  // With one looped track, the upcoming track is the current one itself. Dropping it must not cut
  // off what is playing, so current() stays while upcoming() is null and next() ends the show.
  ASSERT_EQ(list.upcoming()->name(), "only");
  list.dropUpcoming();
  EXPECT_EQ(list.current()->name(), "only");
  EXPECT_EQ(list.upcoming(), nullptr);
  EXPECT_FALSE(list.next());
}

TEST(TrackList, AnEmptyListHasEndedFromTheStart) {
  TrackList list({}, {.shuffle = true, .loop = true});
  EXPECT_TRUE(list.ended());
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_EQ(list.count(), 0u);
  // Zero stands for no track, since real numbers start at 1.
  EXPECT_EQ(list.currentNumber(), 0u);
  EXPECT_FALSE(list.next());
  EXPECT_FALSE(list.dropCurrent());
  // RestartCurrent is the answer even with nothing to restart, so it does not prove that current()
  // is non-null.
  EXPECT_EQ(list.previous(0), PreviousStep::RestartCurrent);
  EXPECT_EQ(list.upcoming(), nullptr);
}

TEST(TrackList, OneLoopedTrackRepeats) {
  // The rule that a pass never begins with the track that ended the last one has to give way here,
  // as there is no other track.
  TrackList list(tracksNamed({"only"}), {.shuffle = true, .loop = true});
  EXPECT_THAT(playFor(list, 3), ElementsAre("only", "only", "only"));
}

}  // namespace
}  // namespace morvek
