#include "capture/ChapterList.h"

#include <cassert>
#include <cstdio>
#include <filesystem>

#include "effect/FrequencyBins.h"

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

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

std::vector<Chapter> chaptersWithin(std::span<const TrackMark> pass, std::int64_t passFrames, std::int64_t videoEnd) {
  assert(passFrames > 0);
  std::vector<Chapter> chapters;
  for (std::int64_t passStart = 0; passStart < videoEnd; passStart += passFrames) {
    for (const TrackMark& mark : pass) {
      const std::int64_t start = passStart + mark.start;
      if (start >= videoEnd) break;
      if (!chapters.empty()) chapters.back().end = start;
      chapters.push_back(Chapter{start, videoEnd, mark.title});
    }
  }
  return chapters;
}

std::string chapterDescription(std::span<const Chapter> chapters, std::int64_t videoEnd) {
  const bool withHours = videoEnd > kSecondsPerHour * kSampleRate;
  std::string text;
  for (const Chapter& chapter : chapters) {
    text += startText(chapter.start, withHours);
    text += ' ';
    for (const char c : chapter.title) text += isControl(c) ? ' ' : c;
    text += '\n';
  }
  return text;
}

std::string trackTitle(const std::string& title, const std::string& path) {
  if (title.find_first_not_of(" \t") != std::string::npos) return title;
  return std::filesystem::path(path).stem().string();
}

}  // namespace morvek
