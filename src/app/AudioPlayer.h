/// @file AudioPlayer.h
/// @brief What the show needs of the audio engine: one looped music file, muting and the live spectrum.
#pragma once

#include <string>

#include "effect/FrequencyBins.h"

namespace morvek {

/// Whether a music file can be played, and if not, why.
struct MusicStatus {
  bool playable = false;
  std::string reason;  //!< when not playable: short and lower-case, for people ("it is a folder")
};

/// Called from the main thread only. Apart from the engine check, results are
/// not the caller's concern: a failed step leaves later ones failing quietly.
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
  /// Silences the output; the music still plays and is still analysed.
  virtual void mute() = 0;
  virtual void startOutput() = 0;
  /// Plays from the start; the music repeats by itself at its end.
  virtual void playLooped() = 0;
  /// Fills `spectrum` from the sound heard while the frame drawn from it will be on
  /// screen, without blocking. Returns false, leaving `spectrum` as it was, when there
  /// is nothing to analyse.
  virtual bool captureSpectrum(SpectrumBuffer& spectrum) = 0;
  /// The frame drawn from the last capture is on screen now, so the player can tell
  /// how far ahead of a capture the next frame will be seen.
  virtual void frameShown() = 0;
  virtual void stop() = 0;
  virtual void free() = 0;
};

}  // namespace morvek
