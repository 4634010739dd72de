/*
 * Turns the tracks of one pass through the music into chapters in sound frames, and those chapters
 * into text. The description and the warning about short chapters both go through describedLines,
 * so they count and time the same lines, with chapters of one second already merged. Nothing is
 * kept between calls; the chapter functions rely on ascending starts.
 */
#include "capture/ChapterList.h"

#include <cassert>
#include <cstdio>
#include <filesystem>

#include "effect/FrequencyBins.h"
#include "tracks/TagText.h"

namespace morvek {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;

std::string startText(std::int64_t start, bool withHours) {
  const std::int64_t seconds = start / kSampleRate;
  char text[32];
  if (withHours) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / kSecondsPerHour),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

// Unsigned, because where char is signed the bytes of a UTF-8 letter are negative and would pass
// as control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

/// A line of the description: the second it names and the titles of the chapters that start in it.
struct DescribedLine {
  std::int64_t second = 0;
  std::string titles;
};

std::vector<DescribedLine> describedLines(std::span<const Chapter> chapters) {
  std::vector<DescribedLine> lines;
  for (const Chapter& chapter : chapters) {
    std::string title;
    for (const char c : chapter.title) title += isControl(c) ? ' ' : c;
    const std::int64_t second = chapter.start / kSampleRate;
    // Looking at the last line alone is enough, since the starts ascend.
    if (!lines.empty() && lines.back().second == second) {
      lines.back().titles += " / " + title;
    } else {
      lines.push_back({second, title});
    }
  }
  return lines;
}

// A video of exactly one hour still does without hours: its last chapter starts before the end, at
// 59:59 at the latest.
bool withHours(std::int64_t videoEnd) { return videoEnd > kSecondsPerHour * kSampleRate; }

std::string lineText(const DescribedLine& line, std::int64_t videoEnd) {
  return startText(line.second * kSampleRate, withHours(videoEnd)) + ' ' + line.titles;
}

}  // namespace

std::vector<Chapter> chaptersWithin(std::span<const TrackMark> pass, std::int64_t passFrames, std::int64_t videoEnd) {
  assert(passFrames > 0);
  std::vector<Chapter> chapters;
  // A pass of zero frames would never end this loop, hence the assert.
  for (std::int64_t passStart = 0; passStart < videoEnd; passStart += passFrames) {
    for (const TrackMark& mark : pass) {
      const std::int64_t start = passStart + mark.start;
      if (start >= videoEnd) break;
      if (!chapters.empty()) chapters.back().end = start;
      // Each chapter runs to the video's end until the next one cuts it short. Marks at 0 and 100
      // in passes of 250, with the video ending at 300, give 0-100, 100-250 and 250-300.
      chapters.push_back(Chapter{start, videoEnd, mark.title});
    }
  }
  return chapters;
}

std::string chapterDescription(std::span<const Chapter> chapters, std::int64_t videoEnd) {
  std::string text;
  for (const DescribedLine& line : describedLines(chapters)) text += lineText(line, videoEnd) + '\n';
  return text;
}

std::string shortChapterWarning(std::span<const Chapter> chapters, std::int64_t videoEnd) {
  const std::vector<DescribedLine> lines = describedLines(chapters);
  std::size_t shortOnes = 0;
  const DescribedLine* first = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // In sound frames, so that the last line is measured to the video's true end.
    const std::int64_t end = i + 1 < lines.size() ? lines[i + 1].second * kSampleRate : videoEnd;
    // Starts count as the whole seconds shown: 7.9 s and 17.1 s read 0:07 and 0:17, so that line
    // lasts 10 s and is not short.
    if (end - lines[i].second * kSampleRate >= kShortestSiteChapterSeconds * kSampleRate) continue;
    ++shortOnes;
    if (first == nullptr) first = &lines[i];
  }
  if (first == nullptr) return {};
  return std::to_string(shortOnes) + " of " + std::to_string(lines.size()) + " chapters are shorter than " +
         std::to_string(kShortestSiteChapterSeconds) + " s, which video sites ignore; the first is " +
         lineText(*first, videoEnd);
}

std::string trackTitle(const std::string& title, const std::string& path) {
  // The tag reader has cleaned the title; a file's name may hold any bytes but '/'.
  if (title.find_first_not_of(" \t") != std::string::npos) return cleanTagText(title);
  return cleanTagText(std::filesystem::path(path).stem().string());
}

}  // namespace morvek
