/// @file MusicNames.h
/// @brief What a file's name says it holds, by the one rule every front end reads names with.
#pragma once

#include <string_view>

namespace morvek {

/// Whether a file name ends in one of the extensions of the sound formats morvek is tested
/// with (mp3 ogg oga opus flac wav mod xm s3m it), in any case.
bool isSoundFileName(std::string_view name);

/// Whether a file name ends in the extension of a tracker module (mod xm s3m it), in any case: music that only the
/// desktop's SDL2_mixer plays.
bool isTrackerModuleName(std::string_view name);

/// Whether a file name ends in .m3u or .m3u8, in any case.
bool isPlaylistName(std::string_view name);

}  // namespace morvek
