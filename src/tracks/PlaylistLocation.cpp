/// @file PlaylistLocation.cpp
/// @brief URL schemes (RFC 3986) and percent escapes, as playlists write them.
#include "tracks/PlaylistLocation.h"

#include "tracks/PlaylistLines.h"

namespace morvek {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The length of a URL scheme before "://" at the start of `entry` (a letter, then letters,
/// digits, '+', '-' or '.'), or 0 when it does not start that way.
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

constexpr std::string_view kFileScheme = "file:";

/// The still escaped path of a `file:` URL on this machine: after "file://" and an empty host
/// or "localhost", or after "file:" and one slash; none for another host or anything else.
std::optional<std::string_view> localFilePart(std::string_view url) {
  if (url.size() < kFileScheme.size() || !equalsIgnoringCase(url.substr(0, kFileScheme.size()), kFileScheme)) {
    return std::nullopt;
  }
  const std::string_view rest = url.substr(kFileScheme.size());
  if (!rest.starts_with("//")) {
    if (rest.starts_with('/')) return rest;
    return std::nullopt;
  }
  const std::string_view afterSlashes = rest.substr(2);
  const std::size_t slash = afterSlashes.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = afterSlashes.substr(0, slash);
  if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
  return afterSlashes.substr(slash);
}

/// Whether `text` holds "%00", an escaped NUL.
bool escapesNul(std::string_view text) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 2 < text.size(); at = text.find('%', at + 1)) {
    if (text[at + 1] == '0' && text[at + 2] == '0') return true;
  }
  return false;
}

PlaylistEntry refused(PlaylistEntry::Kind kind, std::string_view written, std::size_t line) {
  return {kind, std::string(written), line};
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

PlaylistEntry entryAt(std::string_view written, std::size_t line, bool isUriReference) {
  using Kind = PlaylistEntry::Kind;
  // The C library would read the name only up to it, and play another file than the one written.
  if (written.find('\0') != std::string_view::npos) return refused(Kind::NulByte, written, line);
  if (const std::optional<std::string_view> escaped = localFilePart(written)) {
    if (std::optional<std::string> path = percentDecoded(*escaped)) return {Kind::File, std::move(*path), line};
    return refused(escapesNul(*escaped) ? Kind::NulByte : Kind::BadEscape, written, line);
  }
  if (schemeLength(written) > 0) return refused(Kind::Url, written, line);
  if (isUriReference) {
    if (std::optional<std::string> path = percentDecoded(written); path && !path->empty()) {
      return {Kind::File, std::move(*path), line};
    }
    if (escapesNul(written)) return refused(Kind::NulByte, written, line);
  }
  return {Kind::File, std::string(written), line};
}

}  // namespace morvek
