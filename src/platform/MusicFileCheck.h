/// @file MusicFileCheck.h
/// @brief What can be told about a music file before a decoder sees it: there, a file, readable, not empty.
#pragma once

#include <string>

#include "app/AudioPlayer.h"

namespace morvek {

/// Playable means only that a decoder may try it. Reads nothing but the file's first byte,
/// and never blocks on a pipe or a device.
MusicStatus checkMusicFile(const std::string& fileName);

}  // namespace morvek
