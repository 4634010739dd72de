// The player's rule: what each action does in each state, for a list and for live sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracks/PlayerState.h"

namespace morvek {
namespace {

using enum PlayerAction;
using S = PlayerStep;

// One state of the player, with the step expected for each action. A row's steps are matched to
// the actions by position alone.
struct Row {
  PlayerSource source;
  Playback playback;
  // Play, Pause, PlayPause, Next, Previous, Stop
  std::vector<PlayerStep> steps;
};

// There is no row for paused live sound, since no action of the live rows leads to a pause.
TEST(PlayerState, EveryActionInEveryStateTakesTheStepOfTheTable) {
  const std::vector<Row> table = {
      {PlayerSource::List, Playback::Playing, {S::Nothing, S::Pause, S::Pause, S::Next, S::Previous, S::End}},
      {PlayerSource::List, Playback::Paused, {S::Resume, S::Nothing, S::Resume, S::Next, S::Previous, S::End}},
      {PlayerSource::List, Playback::Ended, {S::Nothing, S::Nothing, S::Nothing, S::Nothing, S::Nothing, S::Nothing}},
      {PlayerSource::Live, Playback::Playing, {S::Nothing, S::Nothing, S::Nothing, S::Nothing, S::Nothing, S::End}},
      {PlayerSource::Live, Playback::Ended, {S::Nothing, S::Nothing, S::Nothing, S::Nothing, S::Nothing, S::Nothing}},
  };
  // This order must match the columns of the table, and each row needs as many steps as there are
  // actions, or the loop below reads past its end.
  const std::vector<PlayerAction> actions = {Play, Pause, PlayPause, Next, Previous, Stop};
  for (const Row& row : table) {
    for (std::size_t i = 0; i < actions.size(); ++i) {
      EXPECT_EQ(stepFor(row.source, row.playback, actions[i]), row.steps[i])
          << "source " << static_cast<int>(row.source) << ", state " << static_cast<int>(row.playback) << ", action "
          << i;
    }
  }
}

// A run of actions from a fresh player, and the state it must end in.
struct Walk {
  const char* name;
  PlayerSource source;
  std::vector<PlayerAction> actions;
  Playback after;
};

// A new player is already playing, so a walk needs no first Play. In the fourth walk Pause stops
// the sound, and Next and Previous change the track without resuming it. In the sixth, Stop ends
// the show and the later Play finds nothing to resume.
TEST(PlayerState, TheStateFollowsItsSteps) {
  for (const Walk& walk : {
           Walk{"pause", PlayerSource::List, {Pause}, Playback::Paused},
           Walk{"pause twice stays paused", PlayerSource::List, {Pause, Pause}, Playback::Paused},
           Walk{"play/pause twice plays", PlayerSource::List, {PlayPause, PlayPause}, Playback::Playing},
           Walk{"next keeps a pause", PlayerSource::List, {Pause, Next, Previous}, Playback::Paused},
           Walk{"play resumes", PlayerSource::List, {PlayPause, Play}, Playback::Playing},
           Walk{"stop ends, and nothing starts it again", PlayerSource::List, {Pause, Stop, Play}, Playback::Ended},
           Walk{"live sound cannot pause", PlayerSource::Live, {Pause, PlayPause, Next}, Playback::Playing},
           Walk{"live sound stops", PlayerSource::Live, {Stop}, Playback::Ended},
       }) {
    // Each walk gets its own state, because an ended player takes no further step.
    PlayerState state(walk.source);
    // The steps returned on the way are not looked at here; the table above holds those.
    for (const PlayerAction action : walk.actions) state.act(action);
    EXPECT_EQ(state.playback(), walk.after) << walk.name;
  }
}

// Abilities follow the source and whether the show has ended, not whether it is paused: a list
// gives the same four before and after Pause.
TEST(PlayerState, AbilitiesSayWhatCanChangeAnything) {
  PlayerState list(PlayerSource::List);
  EXPECT_EQ(list.abilities(), (PlayerAbilities{true, true, true, true}));
  list.act(Pause);
  EXPECT_EQ(list.abilities(), (PlayerAbilities{true, true, true, true}));
  // Ends the show without any action, as when the list has run out, and must leave the same
  // abilities as a default-made set: none.
  list.end();
  EXPECT_EQ(list.abilities(), PlayerAbilities{}) << "an ended show takes no action";
  EXPECT_EQ(PlayerState(PlayerSource::Live).abilities(), (PlayerAbilities{true, false, false, false}))
      << "live sound plays, and cannot pause or skip";
}

}  // namespace
}  // namespace morvek
