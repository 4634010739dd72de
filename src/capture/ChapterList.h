/// @file ChapterList.h
/// @brief The video's chapters, one where each track starts, and the same as text for a video's description.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morvek {

/// One chapter; times are in sound frames at kSampleRate from the video's start.
struct Chapter {
  std::int64_t start = 0;
  std::int64_t end = 0;  //!< where the next chapter starts, or the video's end
  std::string title;

  friend bool operator==(const Chapter&, const Chapter&) = default;
};

/// Where a track starts within one pass through the music, and its name.
struct TrackMark {
  std::int64_t start = 0;  //!< sound frames from the pass's start
  std::string title;
};

/// The chapters of a video whose sound lasts `videoEnd` frames, made of passes through the
/// music that each last `passFrames` and hold the tracks `pass` (ascending starts, the
/// first at 0). A looped list starts its tracks again on every pass, so each start inside
/// the video is a chapter; one cut off by the video's end is one too.
std::vector<Chapter> chaptersWithin(std::span<const TrackMark> pass, std::int64_t passFrames, std::int64_t videoEnd);

/// "0:00 First track\n3:41 Second track\n": each start rounded down to the second, so
/// that following it never misses a track's first note; as hours, minutes and seconds
/// (0:00:00) when the video lasts longer than an hour. Chapters that start within the same
/// second share its line ("0:07 Intro / Theme"), since a site reading the text takes one
/// chapter per time. Line breaks and other control characters in a title become spaces, so
/// that every chapter stays one line.
std::string chapterDescription(std::span<const Chapter> chapters, std::int64_t videoEnd);

/// Video sites ignore the chapters of a description when one lasts less than this.
constexpr std::int64_t kShortestSiteChapterSeconds = 10;

/// One line for the user when a chapter of the description, from its time to the next one's
/// (the last to the video's end), lasts less than kShortestSiteChapterSeconds: how many do and
/// the first of them ("2 of 5 chapters are shorter than 10 s, which video sites ignore; the
/// first is 0:03 B"); "" when none does.
std::string shortChapterWarning(std::span<const Chapter> chapters, std::int64_t videoEnd);

/// A track's name for its chapter: `title` when it holds more than spaces, else the file
/// name of `path` without its extension ("03 Finale" for "album/03 Finale.flac"); cleaned
/// by cleanTagText, so that the chapters are valid UTF-8 whatever the name's bytes.
std::string trackTitle(const std::string& title, const std::string& path);

}  // namespace morvek
