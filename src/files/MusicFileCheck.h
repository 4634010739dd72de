/// @file MusicFileCheck.h
/// @brief What can be told about a music file before a decoder sees it: there, a file, readable, not empty.
#pragma once

#include <optional>
#include <string>

#include "files/MusicStatus.h"

namespace morvek {

/// Playable means only that a decoder may try it. Reads nothing but the file's first byte,
/// and never blocks on a pipe or a device.
MusicStatus checkMusicFile(const std::string& fileName);

/// Why `fileName` must not be opened at all: a pipe, a socket or a device, whose reader could
/// wait for ever or read without end. Found without opening it; nullopt for anything else, a
/// regular file, a folder or a name that is not there.
std::optional<MusicStatus> refusalBeforeOpening(const std::string& fileName);

}  // namespace morvek
