// The video's chapters: one at each track's start, repeated with a looped list, and their text for a description.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/ChapterList.h"
#include "effect/FrequencyBins.h"

namespace morvek {
namespace {

// Checks how track starts become the chapters of a video and the texts about them. chaptersWithin
// lays the marks of one pass over the video's length; chapterDescription and shortChapterWarning
// then turn a chapter list into lines of text and a warning, and trackTitle picks the name a track
// goes by. Times are counted in sound frames, so kSecond keeps the cases readable in seconds. The
// two text tests build their chapters by hand and so do not depend on chaptersWithin.
constexpr std::int64_t kSecond = kSampleRate;

// The pass and the video both last 9 s. C has no mark after it, so its end comes from those
// lengths.
TEST(ChaptersWithin, OnePassGivesOneChapterPerTrackEachEndingWhereTheNextStarts) {
  const std::vector<TrackMark> pass{{0, "A"}, {3 * kSecond, "B"}, {5 * kSecond, "C"}};
  EXPECT_EQ(chaptersWithin(pass, 9 * kSecond, 9 * kSecond),
            (std::vector<Chapter>{{0, 3 * kSecond, "A"}, {3 * kSecond, 5 * kSecond, "B"}, {5 * kSecond, 9 * kSecond, "C"}}));
}

// The pass lasts 3 s, so its marks return 3 s and then 6 s later. B ends at 3 s, where the pass
// does. The third A would run from 6 s to 8 s but is cut at the video's 7 s, and the B due at 8 s
// is left out.
TEST(ChaptersWithin, ALoopedListStartsItsTracksAgainUntilTheVideoEnds) {
  const std::vector<TrackMark> pass{{0, "A"}, {2 * kSecond, "B"}};
  EXPECT_EQ(chaptersWithin(pass, 3 * kSecond, 7 * kSecond),
            (std::vector<Chapter>{{0, 2 * kSecond, "A"},
                                  {2 * kSecond, 3 * kSecond, "B"},
                                  {3 * kSecond, 5 * kSecond, "A"},
                                  {5 * kSecond, 6 * kSecond, "B"},
                                  {6 * kSecond, 7 * kSecond, "A"}}));
}

// C starts exactly at the video's 4 s end, which already counts as outside; B, the last one kept,
// ends there.
TEST(ChaptersWithin, ATrackAfterTheVideosEndHasNoChapter) {
  const std::vector<TrackMark> pass{{0, "A"}, {2 * kSecond, "B"}, {4 * kSecond, "C"}};
  EXPECT_EQ(chaptersWithin(pass, 6 * kSecond, 4 * kSecond),
            (std::vector<Chapter>{{0, 2 * kSecond, "A"}, {2 * kSecond, 4 * kSecond, "B"}}));
}

struct DescriptionCase {
  const char* name;
  // Ends stay 0 in the cases: the text has to come from the starts and titles alone.
  std::vector<Chapter> chapters;
  // Decides whether the times show hours, for all lines alike.
  std::int64_t videoEnd;
  const char* text;
};

class ChapterDescription : public testing::TestWithParam<DescriptionCase> {};

TEST_P(ChapterDescription, IsOneLineAChapterAsVideoSitesReadIt) {
  EXPECT_EQ(chapterDescription(GetParam().chapters, GetParam().videoEnd), GetParam().text);
}

// 221 s is 3 * 60 + 41, so 3:41. Hours depend on the video's end, not on a chapter's start: at
// 3724 s even the first line reads 0:00:00, while exactly 3600 s still gives 0:00. Each line break
// or tab becomes one space, and a trailing one is kept. Starts one frame apart can fall on
// different lines, as 3 s - 1 frame lists as 0:02.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterDescription,
    testing::Values(
        DescriptionCase{"MinutesAndSeconds",
                        {{0, 0, "First track"}, {221 * kSecond, 0, "Second track"}, {754 * kSecond, 0, "Third"}},
                        900 * kSecond,
                        "0:00 First track\n3:41 Second track\n12:34 Third\n"},
        DescriptionCase{"StartsRoundedDownToTheSecond",
                        {{0, 0, "A"}, {2 * kSecond - 1, 0, "B"}, {2 * kSecond, 0, "C"}},
                        3 * kSecond,
                        "0:00 A\n0:01 B\n0:02 C\n"},
        DescriptionCase{"HoursWhenTheVideoIsLongerThanAnHour",
                        {{0, 0, "A"}, {3599 * kSecond, 0, "B"}, {3723 * kSecond, 0, "C"}},
                        3724 * kSecond,
                        "0:00:00 A\n0:59:59 B\n1:02:03 C\n"},
        DescriptionCase{"AnHourExactlyNeedsNoHours", {{0, 0, "A"}, {3599 * kSecond, 0, "B"}}, 3600 * kSecond,
                        "0:00 A\n59:59 B\n"},
        DescriptionCase{"LineBreaksInATitleBecomeSpaces", {{0, 0, "Two\nlines\tand\r"}}, kSecond,
                        "0:00 Two lines and \n"},
        DescriptionCase{"ChaptersWithinOneSecondShareItsLine",
                        {{0, 0, "A"}, {kSecond / 3, 0, "B"}, {kSecond - 1, 0, "C"}, {kSecond, 0, "D"}},
                        2 * kSecond,
                        "0:00 A / B / C\n0:01 D\n"},
        DescriptionCase{"OnlyTheSameSecondIsShared", {{3 * kSecond - 1, 0, "A"}, {3 * kSecond, 0, "B"}}, 4 * kSecond,
                        "0:02 A\n0:03 B\n"},
        DescriptionCase{"NoChaptersNoText", {}, kSecond, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShortChapterCase {
  const char* name;
  std::vector<std::int64_t> starts;  //!< in sound frames
  // The last chapter has no following start, so its length is measured to here.
  std::int64_t videoEnd;
  // Empty when no chapter is too short.
  const char* warning;
};

class ShortChapters : public testing::TestWithParam<ShortChapterCase> {};

TEST_P(ShortChapters, AreCountedAsTheDescriptionListsThemAndTheFirstIsNamed) {
  std::vector<Chapter> chapters;
  // Titles go by position, so a case can have at most four starts.
  const char* titles[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < GetParam().starts.size(); ++i) chapters.push_back({GetParam().starts[i], 0, titles[i]});
  EXPECT_EQ(shortChapterWarning(chapters, GetParam().videoEnd), GetParam().warning);
}

// Exactly 10 s is long enough; 10 s to 19 s is not. In "Several" the gaps are 3, 2, 25 and 1 s, so
// three of four are short and the first, A at 0:00, is named.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortChapters,
    testing::Values(
        ShortChapterCase{"EachTenSecondsOrMoreIsFine", {0, 10 * kSecond, 25 * kSecond}, 35 * kSecond, ""},
        ShortChapterCase{"OneInTheMiddle",
                         {0, 10 * kSecond, 19 * kSecond},
                         40 * kSecond,
                         "1 of 3 chapters are shorter than 10 s, which video sites ignore; the first is 0:10 B"},
        // 0:10 to 0:20 by the listed seconds, though the sound starts 0.9 s after 0:10.
        ShortChapterCase{"MeasuredBetweenTheListedSeconds", {0, 11 * kSecond - 1, 20 * kSecond}, 30 * kSecond, ""},
        ShortChapterCase{"TheLastToTheVideosTrueEnd",
                         {0, 20 * kSecond},
                         30 * kSecond - 1,
                         "1 of 2 chapters are shorter than 10 s, which video sites ignore; the first is 0:20 B"},
        // A track shorter than a second shares the line of the one after it; the line lasts 12 s.
        ShortChapterCase{"ASharedLineCountsOnce", {0, kSecond / 2, 12 * kSecond}, 24 * kSecond, ""},
        ShortChapterCase{"Several",
                         {0, 3 * kSecond, 5 * kSecond, 30 * kSecond},
                         31 * kSecond,
                         "3 of 4 chapters are shorter than 10 s, which video sites ignore; the first is 0:00 A"},
        ShortChapterCase{"NoChapters", {}, kSecond, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A title of spaces counts as none. The fallback drops the folder and only what follows the last
// dot, and keeps a leading track number.
TEST(TrackTitle, IsTheTagsTitleElseTheFileNameWithoutItsExtension) {
  EXPECT_EQ(trackTitle("Finale", "album/03 x.flac"), "Finale");
  EXPECT_EQ(trackTitle("", "album/03 Finale.flac"), "03 Finale");
  EXPECT_EQ(trackTitle("  ", "album/03 Finale.flac"), "03 Finale");
  EXPECT_EQ(trackTitle("", "no extension"), "no extension");
  EXPECT_EQ(trackTitle("", "two.dots.mp3"), "two.dots");
}

}  // namespace
}  // namespace morvek
