/// @file AudioPlayer.h
/// @brief What the show needs of the audio engine that plays its music: one looped music file or a list's tracks back to back, and muting.
#pragma once

#include <optional>
#include <string>

#include "files/MusicStatus.h"

namespace morvek {

/// What became of a list's music since the last look; the page reads the values (morvek-constants.js).
enum class TrackProgress {
  Playing = 0,      //!< the current track goes on
  NextStarted = 1,  //!< it ended and the queued track took its place, without a gap
  Ended = 2,        //!< it ended with nothing queued, and its last sound has been heard
};

/// Called from the main thread only. Apart from the engine check, results are
/// not the caller's concern: a failed step leaves later ones failing quietly.
/// What plays is heard through an AudioSource; a player is usually its own.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;

  /// True when the engine the program expects is present and can play the music.
  virtual bool isExpectedEngine() = 0;
  virtual void initialise() = 0;
  virtual MusicStatus openStream(const std::string& fileName) = 0;
  /// During the show: plays `fileName` from its start in place of the current music, looped
  /// and muted as the show is. When it cannot be played the current music goes on untouched.
  virtual MusicStatus replaceMusic(const std::string& fileName) = 0;
  /// During a list: plays `fileName` from its start at once in place of whatever plays, once,
  /// muted as the show is; a queued track is forgotten. The frames follow the new track from
  /// the next capture on. When it cannot be played the current music goes on untouched.
  virtual MusicStatus playTrack(const std::string& fileName) = 0;
  /// During a list: as playTrack, for a player that tries the file off the frame loop's thread:
  /// nullopt at once while it is tried, the current music going on meanwhile, and the track
  /// starts, or is refused, when startedTrackStatus() gives its verdict. What a look at the file
  /// tells is answered at once. A player that tries files inside the call plays it there.
  virtual std::optional<MusicStatus> startTrack(const std::string& fileName) { return playTrack(fileName); }
  /// During the show: as replaceMusic, tried off the frame loop's thread the way startTrack is.
  virtual std::optional<MusicStatus> startReplacing(const std::string& fileName) { return replaceMusic(fileName); }
  /// Once startTrack or startReplacing has answered nullopt: the verdict on that file, nullopt
  /// while it is still being tried. Asked once a frame until it comes; when playable the file
  /// is playing now.
  virtual std::optional<MusicStatus> startedTrackStatus() { return MusicStatus{true, {}}; }
  /// During a list: opens `fileName` now, so that it follows the current track the moment that
  /// one ends; it replaces a track queued before. When it cannot be played nothing is queued. A
  /// player that tries the file off the frame loop's thread answers playable at once, and its
  /// verdict comes later from queuedTrackStatus().
  virtual MusicStatus queueTrack(const std::string& fileName) = 0;
  /// Once queueTrack has answered playable: the verdict on that file, or nullopt while it is
  /// still being tried. Asked once a frame until it comes. A player that tries the file inside
  /// queueTrack knows it at once.
  virtual std::optional<MusicStatus> queuedTrackStatus() { return MusicStatus{true, {}}; }
  /// During a list, once a frame: whether the current track goes on, has given way to the queued
  /// one, or the music has ended. Without a sound device nothing ends.
  virtual TrackProgress trackProgress() = 0;
  /// During a list: stops the sound where it is, and the sound analysed with it, until resume.
  virtual void pause() = 0;
  /// Goes on from the sample where pause stopped.
  virtual void resume() = 0;
  /// Silences the output; the music still plays and is still analysed.
  virtual void mute() = 0;
  virtual void startOutput() = 0;
  /// Plays from the start; the music repeats by itself at its end.
  virtual void playLooped() = 0;
  /// Plays the stream `openStream` opened from its start, once: the first track of a list.
  virtual void playOnce() = 0;
  virtual void stop() = 0;
  virtual void free() = 0;
};

}  // namespace morvek
