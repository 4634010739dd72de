/// @file PlayerState.cpp
/// @brief The rule of a player's actions, as one table of states.
#include "tracks/PlayerState.h"

namespace morvek {

PlayerStep stepFor(PlayerSource source, Playback playback, PlayerAction action) {
  if (playback == Playback::Ended) return PlayerStep::Nothing;
  if (action == PlayerAction::Stop) return PlayerStep::End;
  // Live sound goes on whatever is asked of it: only Stop ends listening.
  if (source == PlayerSource::Live) return PlayerStep::Nothing;
  const bool paused = playback == Playback::Paused;
  switch (action) {
    case PlayerAction::Play:
      return paused ? PlayerStep::Resume : PlayerStep::Nothing;
    case PlayerAction::Pause:
      return paused ? PlayerStep::Nothing : PlayerStep::Pause;
    case PlayerAction::PlayPause:
      return paused ? PlayerStep::Resume : PlayerStep::Pause;
    case PlayerAction::Next:
      return PlayerStep::Next;
    case PlayerAction::Previous:
      return PlayerStep::Previous;
    case PlayerAction::Stop:
      break;
  }
  return PlayerStep::End;
}

PlayerStep PlayerState::act(PlayerAction action) {
  const PlayerStep step = stepFor(source_, playback_, action);
  if (step == PlayerStep::Pause) playback_ = Playback::Paused;
  if (step == PlayerStep::Resume) playback_ = Playback::Playing;
  if (step == PlayerStep::End) playback_ = Playback::Ended;
  return step;
}

PlayerAbilities PlayerState::abilities() const {
  if (playback_ == Playback::Ended) return {};
  // Live sound has a current "track" that plays, which is what players' controls call playable;
  // it cannot pause or skip.
  if (source_ == PlayerSource::Live) return {true, false, false, false};
  // Next on the last track ends the show, as a player without repeat stops there: still a step.
  return {true, true, true, true};
}

}  // namespace morvek
