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

/// The walk's order: down the folders both paths share, then a file before a folder beside
/// it, and names beside each other in natural order.
bool walkedBefore(std::string_view left, std::string_view right) {
  const std::vector<std::string_view> a = partsOf(left);
  const std::vector<std::string_view> b = partsOf(right);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool aIsFile = i + 1 == a.size();
    const bool bIsFile = i + 1 == b.size();
    if (aIsFile != bIsFile) return aIsFile;
    if (a[i] != b[i]) return naturalLess(a[i], b[i]);
  }
  return a.size() < b.size();
}

}  // namespace

std::vector<std::string> soundFilesInFolderOrder(std::vector<std::string> paths) {
  std::erase_if(paths, [](const std::string& path) { return isLeftOut(path); });
  std::sort(paths.begin(), paths.end(), walkedBefore);
  return paths;
}

}  // namespace morvek
