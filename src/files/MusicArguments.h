/// @file MusicArguments.h
/// @brief The music named on a command line or dropped on a window, read from the disk into tracks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FolderWalk.h"
#include "tracks/MusicFinder.h"
#include "tracks/MusicNames.h"
#include "tracks/PlaylistEntry.h"
#include "tracks/TrackList.h"

namespace morvek {

/// Expands each of `arguments` in turn:
/// - a folder stands for its sound files as `walkFolder` finds them;
/// - a playlist (.m3u, .m3u8, .pls, .xspf) stands for its entries, relative ones resolved from
///   its folder (for a symbolic link, the folder of the file it leads to); an entry may itself
///   be a folder or a playlist, nested up to kDeepestPlaylistNesting. It is read a piece at a
///   time, whatever its size, with no file held open while the entries of a piece are walked;
///   the lines of an .m3u or .pls that are not valid UTF-8 are read as Windows-1252. An entry
///   named as a sound file is a track without a look at the disk: it is checked when its turn
///   comes. A missing entry of another name, a URL, an entry that cannot be a path
///   (`playlistEntryProblem`), a playlist already being read or nested too deep, one without
///   entries, and XML that breaks off are problems;
/// - anything else is a track as it stands, so that the player says why a named file cannot play.
/// Tracks from a playlist carry their title there and their line.
ExpandedMusic expandMusicArguments(const std::vector<std::string>& arguments);

/// The line that says why `entry`, at `origin`, is left out before any look at the disk; none
/// for a path, which may be a file.
std::optional<std::string> playlistEntryProblem(const PlaylistEntry& entry, const TrackOrigin& origin);

/// The disk behind the show's drops: `expandMusicArguments`.
class DiskMusicFinder final : public MusicFinder {
 public:
  ExpandedMusic expand(const std::vector<std::string>& names) override { return expandMusicArguments(names); }
};

}  // namespace morvek
