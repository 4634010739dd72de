/// @file MusicTrial.h
/// @brief Whether the desktop show can play a music file, found by decoding a little of it, and
/// the music loaded for SDL2_mixer when it can.
#pragma once

#include <string>

#include <SDL2/SDL_mixer.h>

#include "files/MusicStatus.h"
#include "tracks/TrackTags.h"

namespace morvek {

/// What loadTriedMusic found: the music, owned by the caller, or why there is none.
struct TriedMusic {
  Mix_Music* music = nullptr;  //!< set exactly when status.playable
  MusicStatus status;
  TrackTags tags{};  //!< what the file's tags say, read by whoever tried it: never on the frame loop for a queued track
};

/// Decodes up to kTrialFrames of the file (libsndfile, or mpg123 for an MP3 that starts after
/// junk) and holds the result to the rule of PlayableMusic.h, then loads it for SDL2_mixer from
/// where its sound starts. Tracker modules and MIDI, which only SDL2_mixer reads, are taken on
/// its word, and only when small enough to be one. Memory and time are bounded whatever the
/// file holds: no more than the first MiB is searched for the start of an MP3. Needs the mixer's
/// device to be open. Says nothing on standard error.
TriedMusic loadTriedMusic(const std::string& fileName);

}  // namespace morvek
