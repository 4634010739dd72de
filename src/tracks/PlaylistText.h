/// @file PlaylistText.h
/// @brief Reads the text of an M3U or M3U8 playlist into its entries; a pure function over bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

struct PlaylistEntry {
  enum class Kind {
    File,  //!< a path, absolute or relative to the playlist's folder
    Url,   //!< a location on another machine or through a protocol: morvek plays files only
  };
  Kind kind = Kind::File;
  std::string location;  //!< the path (a local file:// URL already turned into one), or the URL as written
  std::size_t line = 0;  //!< from 1, for messages
  bool operator==(const PlaylistEntry&) const = default;
};

/// Every entry of `text` in order. Lines starting with '#' (`#EXTM3U`, `#EXTINF` and any other
/// comment or directive) and blank lines are skipped; a leading UTF-8 byte-order mark, CR LF
/// line ends and spaces around an entry are allowed. The bytes of a path are kept as they are.
/// A `file://` URL naming this machine becomes its path, percent escapes decoded; every other
/// `scheme://` entry is a URL.
std::vector<PlaylistEntry> readPlaylistText(std::string_view text);

}  // namespace morvek
