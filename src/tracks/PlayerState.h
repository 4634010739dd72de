/// @file PlayerState.h
/// @brief A player's state (playing, paused, ended) and what each of the listener's actions does in each.
///
/// The keys, the desktop's player controls and the page's media session only pass actions in
/// and show what this says; none of them decides what an action means.
#pragma once

namespace morvek {

/// Where the player is; the page shows it by value (morvek-constants.js).
enum class Playback {
  Playing = 0,
  Paused = 1,  //!< the sound stops and the picture holds still
  Ended = 2,   //!< nothing more plays: the show is over
};

/// What the listener asks for: a key, a media key, the desktop's controls or the page's, which
/// passes them by value (morvek-constants.js).
enum class PlayerAction { Play = 0, Pause = 1, PlayPause = 2, Next = 3, Previous = 4, Stop = 5 };

/// What plays.
enum class PlayerSource {
  List,  //!< tracks, which can be paused and skipped
  Live,  //!< sound heard as it happens (a recorded source): nothing to pause or skip
};

/// What the front end does for an action.
enum class PlayerStep {
  Nothing,
  Pause,     //!< stops the sound where it is and holds the picture
  Resume,    //!< goes on from the sample where the pause stopped
  Next,      //!< the next track, in the same state: paused stays paused
  Previous,  //!< the track before, or this one again, in the same state
  End,       //!< ends the show
};

/// What player controls may offer now. canPlay says there is something playing or paused to
/// play, as desktop controls read it; the others whether that action changes anything.
struct PlayerAbilities {
  bool canPlay = false;
  bool canPause = false;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool operator==(const PlayerAbilities&) const = default;
};

/// What a step taken in `playback` does; the same for every front end.
PlayerStep stepFor(PlayerSource source, Playback playback, PlayerAction action);

class PlayerState {
 public:
  explicit PlayerState(PlayerSource source) : source_(source) {}

  /// The step for `action` now; the state follows it.
  PlayerStep act(PlayerAction action);
  /// The music ran out, or the show was ended from elsewhere.
  void end() { playback_ = Playback::Ended; }

  Playback playback() const { return playback_; }
  PlayerSource source() const { return source_; }
  PlayerAbilities abilities() const;

 private:
  PlayerSource source_;
  Playback playback_ = Playback::Playing;
};

}  // namespace morvek
