/// @file MusicArguments.h
/// @brief The music named on a command line or dropped on a window, read from the disk into tracks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tracks/MusicFinder.h"
#include "tracks/MusicNames.h"
#include "tracks/TrackList.h"

namespace morvek {

/// Expands each of `arguments` in turn:
/// - a folder stands for its sound files in natural order, then each subfolder's the same way,
///   also in natural order; hidden names and files that are not sound are skipped without a word;
/// - a playlist (.m3u, .m3u8, .pls, .xspf) stands for its entries, relative ones resolved from
///   its folder; an entry may itself be a folder or a playlist. It is read a piece at a time,
///   whatever its size; an .m3u or .pls that is not valid UTF-8 is read as Latin-1. A missing
///   entry, a URL, an entry too long to be a path, a playlist already being read, one without
///   entries, and XML that breaks off are problems;
/// - anything else is a track as it stands, so that the player says why a named file cannot play.
/// Symbolic links that lead back into a folder being read are a problem, not a loop.
ExpandedMusic expandMusicArguments(const std::vector<std::string>& arguments);

/// The disk behind the show's drops: `expandMusicArguments`.
class DiskMusicFinder final : public MusicFinder {
 public:
  ExpandedMusic expand(const std::vector<std::string>& names) override { return expandMusicArguments(names); }
};

}  // namespace morvek
