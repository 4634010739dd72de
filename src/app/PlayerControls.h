/// @file PlayerControls.h
/// @brief Player controls outside the show's window (the desktop's media controls, the page's media
/// session): they pass the listener's actions in and show what plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tracks/PlayerState.h"
#include "tracks/TrackTags.h"

namespace morvek {

/// What the controls show.
struct PlayerStatus {
  Playback playback = Playback::Playing;
  PlayerAbilities abilities;
  PlayerSource source = PlayerSource::List;
  std::uint64_t trackSerial = 0;  //!< new for every track started, the same track again included
  std::size_t trackPlace = 0;     //!< the track's place in the list as it was made, from 1; the same in every pass
  std::string fileName;           //!< the track's name for people; the title where the tags carry none
  TrackTags tags;
  /// How far into the track, paused time left out. Changes every frame, so controls that
  /// signal changes leave it out of them.
  std::int64_t positionMicros = 0;
  bool operator==(const PlayerStatus&) const = default;
};

/// Called from the main thread, once a frame; never blocks.
class PlayerControls {
 public:
  virtual ~PlayerControls() = default;
  /// The actions asked for since the last call, oldest first.
  virtual std::vector<PlayerAction> takeActions() = 0;
  /// What plays now.
  virtual void show(const PlayerStatus& status) = 0;
};

}  // namespace morvek
