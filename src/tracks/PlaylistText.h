/// @file PlaylistText.h
/// @brief Reads an M3U or M3U8 playlist into its entries, a piece at a time; pure functions over bytes.
#pragma once

#include <string_view>
#include <vector>

#include "tracks/PlaylistEntry.h"
#include "tracks/PlaylistLines.h"

namespace morvek {

/// M3U as players write it: one entry a line. Lines starting with '#' (`#EXTM3U`, `#EXTINF`
/// and any other comment or directive) and blank lines are skipped, but the title of an
/// `#EXTINF:seconds,title` is the next entry's; a leading UTF-8 byte-order mark, any line end
/// and spaces around an entry are allowed. A `file://` URL naming this
/// machine becomes its path, percent escapes decoded; every other `scheme://` entry is a URL;
/// the rest are paths, their bytes as written (or from Latin-1, as `encoding` says).
class M3uReader final : public PlaylistReader {
 public:
  M3uReader(TextEncoding encoding, PlaylistEntrySink sink);
  void read(std::string_view bytes) override { lines_.read(bytes); }
  void finish() override { lines_.finish(); }

 private:
  void line(std::string_view text, std::size_t number, bool tooLong);

  PlaylistEntrySink sink_;
  PlaylistLines lines_;
  std::string title_;  //!< of the last #EXTINF, for the entry that follows it
};

/// Every entry of the M3U `text` in order, its bytes kept as they are.
std::vector<PlaylistEntry> readPlaylistText(std::string_view text);

}  // namespace morvek
