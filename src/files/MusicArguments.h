/// @file MusicArguments.h
/// @brief The music named on a command line or dropped on a window, read from the disk into tracks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/MusicFinder.h"
#include "tracks/MusicNames.h"
#include "tracks/TrackList.h"

namespace morvek {

/// Expands each of `arguments` in turn:
/// - a folder stands for its sound files in natural order, then each subfolder's the same way,
///   also in natural order; hidden names and files that are not sound are skipped without a word;
/// - a playlist (.m3u, .m3u8) stands for its entries, relative ones resolved from its folder;
///   an entry may itself be a folder or a playlist. A missing entry, a URL, or a playlist
///   already being read is a problem;
/// - anything else is a track as it stands, so that the player says why a named file cannot play.
/// Symbolic links that lead back into a folder being read are a problem, not a loop.
ExpandedMusic expandMusicArguments(const std::vector<std::string>& arguments);

/// The disk behind the show's drops: `expandMusicArguments`.
class DiskMusicFinder final : public MusicFinder {
 public:
  ExpandedMusic expand(const std::vector<std::string>& names) override { return expandMusicArguments(names); }
};

}  // namespace morvek
