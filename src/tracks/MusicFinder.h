/// @file MusicFinder.h
/// @brief Where names of music (files, folders, playlists) become tracks: the front end's file system, behind an interface.
#pragma once

#include <string>
#include <vector>

#include "tracks/TrackList.h"

namespace morvek {

/// The tracks, in order, and what could not become one.
struct ExpandedMusic {
  std::vector<Track> tracks;
  std::vector<std::string> problems;  //!< one line each, naming the entry and the reason; not printed by the finder
};

/// Called from the main thread, for names dropped on the show while it runs.
class MusicFinder {
 public:
  virtual ~MusicFinder() = default;
  /// `names` in order, each a file, a folder or a playlist as the front end can read them.
  virtual ExpandedMusic expand(const std::vector<std::string>& names) = 0;
};

}  // namespace morvek
