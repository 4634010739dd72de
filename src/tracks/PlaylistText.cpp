/// @file PlaylistText.cpp
/// @brief The M3U format as players write it: one entry a line, comments after '#'.
#include "tracks/PlaylistText.h"

#include <optional>

namespace morvek {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The length of a URL scheme before "://" at the start of `entry` (RFC 3986: a letter, then
/// letters, digits, '+', '-' or '.'), or 0 when it does not start that way.
std::size_t schemeLength(std::string_view entry) {
  if (entry.empty() || !isAlpha(entry.front())) return 0;
  std::size_t length = 1;
  while (length < entry.size() &&
         (isAlpha(entry[length]) || (entry[length] >= '0' && entry[length] <= '9') || entry[length] == '+' ||
          entry[length] == '-' || entry[length] == '.')) {
    ++length;
  }
  return entry.substr(length).starts_with("://") ? length : 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(left[i]) != fold(right[i])) return false;
  }
  return true;
}

/// The path of a `file://` URL on this machine (empty host or "localhost"), with its percent
/// escapes decoded; none for another host, a bad escape or an escaped NUL.
std::optional<std::string> localFilePath(std::string_view url) {
  std::string_view rest = url.substr(std::string_view("file://").size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
  rest.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hexValue(rest[i + 1]);
    const int low = hexValue(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

}  // namespace

std::vector<PlaylistEntry> readPlaylistText(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<PlaylistEntry> entries;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    if (const std::size_t scheme = schemeLength(line); scheme > 0) {
      if (equalsIgnoringCase(line.substr(0, scheme), "file")) {
        if (std::optional<std::string> path = localFilePath(line)) {
          entries.push_back({PlaylistEntry::Kind::File, std::move(*path), lineNumber});
          continue;
        }
      }
      entries.push_back({PlaylistEntry::Kind::Url, std::string(line), lineNumber});
      continue;
    }
    entries.push_back({PlaylistEntry::Kind::File, std::string(line), lineNumber});
  }
  return entries;
}

}  // namespace morvek
