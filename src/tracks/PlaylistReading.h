/// @file PlaylistReading.h
/// @brief The reader for each playlist format, and a whole playlist read at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tracks/MusicNames.h"
#include "tracks/PlaylistEntry.h"
#include "tracks/PlaylistLines.h"

namespace morvek {

/// How the lines of a playlist of `format` are read: M3U and PLS, which older players write in
/// Latin-1, line by line as UTF-8 or Windows-1252; an M3U8 is UTF-8 by its name. (XML declares
/// its own encoding.)
TextEncoding textEncodingOf(PlaylistFormat format);

/// A reader of `format` that hands its entries to `sink`; `encoding` is for the text formats.
std::unique_ptr<PlaylistReader> makePlaylistReader(PlaylistFormat format, TextEncoding encoding, PlaylistEntrySink sink);
/// A reader of `format` in the encoding its format has.
std::unique_ptr<PlaylistReader> makePlaylistReader(PlaylistFormat format, PlaylistEntrySink sink);

struct ReadPlaylist {
  std::vector<PlaylistEntry> entries;
  std::string error;  //!< as `PlaylistReader::error`
};

/// The whole playlist `text` of `format`, in the encoding its format has.
ReadPlaylist readPlaylist(PlaylistFormat format, std::string_view text);

}  // namespace morvek
