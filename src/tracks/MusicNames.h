/// @file MusicNames.h
/// @brief What a file's name says it holds, by the one rule every front end reads names with.
#pragma once

#include <optional>
#include <string_view>

namespace morvek {

/// Whether a file name ends in one of the extensions of the sound formats morvek is tested
/// with (mp3 ogg oga opus flac wav mod xm s3m it), in any case.
bool isSoundFileName(std::string_view name);

/// Whether a file name ends in the extension of a tracker module (mod xm s3m it), in any case: music that only the
/// desktop's SDL2_mixer plays.
bool isTrackerModuleName(std::string_view name);

/// The playlist formats morvek reads, each by its extension.
enum class PlaylistFormat {
  M3u,   //!< .m3u: UTF-8, or Latin-1 when it is not valid UTF-8, as older players write it
  M3u8,  //!< .m3u8: UTF-8, its bytes kept as they are
  Pls,   //!< .pls: like .m3u in its encoding
  Xspf,  //!< .xspf: XML, in the encoding it declares
};

/// The format a file name's extension names, in any case; none for a name that is no playlist's.
std::optional<PlaylistFormat> playlistFormatOf(std::string_view name);

/// Whether a file name ends in .m3u, .m3u8, .pls or .xspf, in any case.
bool isPlaylistName(std::string_view name);

}  // namespace morvek
