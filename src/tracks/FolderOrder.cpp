/// @file FolderOrder.cpp
/// @brief The walk's order over a list of paths, each part keyed once.
#include "tracks/FolderOrder.h"

#include <algorithm>
#include <string_view>

#include "tracks/MusicNames.h"
#include "tracks/NaturalOrder.h"

namespace morvek {

namespace {

std::vector<std::string_view> partsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool isLeftOut(std::string_view path) {
  const std::vector<std::string_view> parts = partsOf(path);
  if (parts.empty() || !isSoundFileName(parts.back())) return true;
  return std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return part.starts_with('.'); });
}

/// A path with the natural keys of its parts, made once for the whole sort.
struct WalkedPath {
  std::string path;
  std::vector<NaturalKey> parts;
};

/// The walk's order: down the folders both paths share, then a file before a folder beside
/// it, and names beside each other in natural order.
bool walkedBefore(const WalkedPath& left, const WalkedPath& right) {
  const std::vector<NaturalKey>& a = left.parts;
  const std::vector<NaturalKey>& b = right.parts;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool aIsFile = i + 1 == a.size();
    const bool bIsFile = i + 1 == b.size();
    if (aIsFile != bIsFile) return aIsFile;
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return a.size() < b.size();
}

}  // namespace

std::vector<std::string> soundFilesInFolderOrder(std::vector<std::string> paths) {
  std::vector<WalkedPath> walked;
  for (std::string& path : paths) {
    if (isLeftOut(path)) continue;
    WalkedPath entry{std::move(path), {}};
    for (const std::string_view part : partsOf(entry.path)) entry.parts.emplace_back(part);
    walked.push_back(std::move(entry));
  }
  std::sort(walked.begin(), walked.end(), walkedBefore);
  std::vector<std::string> ordered;
  ordered.reserve(walked.size());
  for (WalkedPath& entry : walked) ordered.push_back(std::move(entry.path));
  return ordered;
}

}  // namespace morvek
