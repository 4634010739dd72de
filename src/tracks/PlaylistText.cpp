/// @file PlaylistText.cpp
/// @brief The M3U format as players write it: one entry a line, comments after '#'.
#include "tracks/PlaylistText.h"

#include "tracks/PlaylistLocation.h"

namespace morvek {

M3uReader::M3uReader(TextEncoding encoding, PlaylistEntrySink sink)
    : lines_(encoding, [sink = std::move(sink)](std::string_view line, std::size_t number, bool tooLong) {
        if (line.empty() || line.front() == '#') return;
        if (tooLong) {
          sink({PlaylistEntry::Kind::TooLong, {}, number});
          return;
        }
        sink(entryAt(line, number));
      }) {}

std::vector<PlaylistEntry> readPlaylistText(std::string_view text) {
  std::vector<PlaylistEntry> entries;
  M3uReader reader(TextEncoding::Utf8, [&entries](PlaylistEntry entry) { entries.push_back(std::move(entry)); });
  reader.read(text);
  reader.finish();
  return entries;
}

}  // namespace morvek
