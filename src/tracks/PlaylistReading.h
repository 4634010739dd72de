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

/// Whether a playlist of `format` is read as Latin-1 when its bytes are not valid UTF-8
/// (M3U and PLS, which older players write in Latin-1); an M3U8 is UTF-8 by its name, and
/// XML declares its own encoding.
bool readsLatin1WhenNotUtf8(PlaylistFormat format);

/// A reader of `format` that hands its entries to `sink`; `encoding` is for the text formats.
std::unique_ptr<PlaylistReader> makePlaylistReader(PlaylistFormat format, TextEncoding encoding, PlaylistEntrySink sink);

struct ReadPlaylist {
  std::vector<PlaylistEntry> entries;
  std::string error;  //!< as `PlaylistReader::error`
};

/// The whole playlist `text` of `format`, its encoding told from the text itself.
ReadPlaylist readPlaylist(PlaylistFormat format, std::string_view text);

}  // namespace morvek
