/// @file PlaylistText.cpp
/// @brief The M3U format as players write it: one entry a line, comments after '#'.
#include "tracks/PlaylistText.h"

#include "tracks/PlaylistLocation.h"

namespace morvek {

namespace {

constexpr std::string_view kExtInf = "#EXTINF:";

/// The title of an `#EXTINF:` line: after the first comma that is not inside the quotes of an
/// attribute (IPTV lists write `#EXTINF:-1 tvg-name="a, b",Title`).
std::string_view extInfTitle(std::string_view line) {
  bool quoted = false;
  for (std::size_t at = kExtInf.size(); at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ',' && !quoted) return trimmedText(line.substr(at + 1));
  }
  return {};
}

}  // namespace

M3uReader::M3uReader(TextEncoding encoding, PlaylistEntrySink sink)
    : sink_(std::move(sink)),
      lines_(encoding, [this](std::string_view text, std::size_t number, bool tooLong) { line(text, number, tooLong); }) {}

void M3uReader::line(std::string_view text, std::size_t number, bool tooLong) {
  if (text.empty()) return;
  if (text.front() == '#') {
    if (!tooLong && text.starts_with(kExtInf)) title_ = extInfTitle(text);
    return;
  }
  PlaylistEntry entry = tooLong ? PlaylistEntry{PlaylistEntry::Kind::TooLong, {}, number} : entryAt(text, number);
  entry.title = std::move(title_);
  title_.clear();
  sink_(std::move(entry));
}

std::vector<PlaylistEntry> readPlaylistText(std::string_view text) {
  std::vector<PlaylistEntry> entries;
  M3uReader reader(TextEncoding::Utf8, [&entries](PlaylistEntry entry) { entries.push_back(std::move(entry)); });
  reader.read(text);
  reader.finish();
  return entries;
}

}  // namespace morvek
