/// @file TrackObserver.h
/// @brief Told of each piece of music as it starts to play, for what follows the track (its cover behind the band).
#pragma once

#include <string>

namespace morvek {

/// Called on the main thread, between frames.
class TrackObserver {
 public:
  virtual ~TrackObserver() = default;
  /// The music at `path` starts to play: a list's track, the default music, or a file dropped in its place.
  virtual void trackStarted(const std::string& path) = 0;
};

}  // namespace morvek
