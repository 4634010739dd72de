/// @file PlaylistEntry.h
/// @brief One entry of a playlist as its reader found it, and the interface every playlist format's reader has.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace morvek {

struct PlaylistEntry {
  enum class Kind {
    File,     //!< a path, absolute or relative to the playlist's folder
    Url,      //!< a location on another machine or through a protocol: morvek plays files only
    TooLong,  //!< an entry longer than any path (`kLongestPlaylistEntry`), passed over unread
    Empty,    //!< a track the playlist gives no location (XSPF), or an empty one
    BadEscape,  //!< a file:// URL whose percent escapes are broken ("%2", "%zz")
    NulByte,    //!< a location that holds a NUL byte, written or escaped ("%00"): no file has one in its name
  };
  Kind kind = Kind::File;
  std::string location;  //!< the path (a local file:// URL already turned into one), or the URL as written
  std::size_t line = 0;  //!< from 1, for messages
  std::string title = {};  //!< the title the playlist gives it, where its format has one (#EXTINF, PLS, XSPF)
  bool operator==(const PlaylistEntry&) const = default;
};

/// No path is longer than 4096 bytes on Linux, nor its file:// URL with every byte escaped
/// longer than three times that; an entry past this is not a path, and the readers do not keep
/// it in memory, however long it is.
constexpr std::size_t kLongestPlaylistEntry = 64 * 1024;

/// Where a reader hands each entry, as soon as it is complete.
using PlaylistEntrySink = std::function<void(PlaylistEntry)>;

/// A playlist's bytes read a piece at a time, in bounded memory whatever the playlist's size:
/// call `read` with each next piece, cut anywhere, then `finish` once.
class PlaylistReader {
 public:
  virtual ~PlaylistReader() = default;
  virtual void read(std::string_view bytes) = 0;
  virtual void finish() = 0;
  /// Why the reading stopped before the end, for a format that can be broken (XML); empty when it did not.
  virtual std::string error() const { return {}; }
};

}  // namespace morvek
