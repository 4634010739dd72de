/// @file AudioSource.h
/// @brief What the frames are drawn from: the spectrum of the sound being heard, and what that sound is called.
#pragma once

#include "effect/FrequencyBins.h"
#include "tracks/TrackTags.h"

namespace morvek {

/// Called from the main thread only, once a frame: a capture, then the frame drawn from it is shown.
class AudioSource {
 public:
  virtual ~AudioSource() = default;

  /// Fills `spectrum` from the sound heard while the frame drawn from it will be on
  /// screen, without blocking. Returns false, leaving `spectrum` as it was, when there
  /// is nothing to analyse.
  virtual bool captureSpectrum(SpectrumBuffer& spectrum) = 0;
  /// The frame drawn from the last capture is on screen now, so the source can tell
  /// how far ahead of a capture the next frame will be seen.
  virtual void frameShown() = 0;
  /// The tags of the sound heard now; empty when it has none or they cannot be read.
  virtual TrackTags trackTags() { return {}; }
};

}  // namespace morvek
