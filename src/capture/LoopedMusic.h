/// @file LoopedMusic.h
/// @brief The decoded music as the capture hears it: silence before the start, then repeating forever.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effect/FrequencyBins.h"

namespace morvek {

/// Interleaved stereo float frames at kSampleRate. Frame i >= 0 of the endless
/// track is frame i mod length of the music, just as the show loops the file.
class LoopedMusic {
 public:
  /// `interleavedStereo` holds at least one stereo frame.
  explicit LoopedMusic(std::vector<float> interleavedStereo);

  std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size() / 2); }

  /// The kFftSize stereo frames from `startFrame` on; frames before 0 are silence.
  void copyWindow(std::int64_t startFrame, std::span<float, 2 * kFftSize> stereo) const;

  /// stereo.size() / 2 stereo frames starting at frame `start` >= 0.
  void copyFrames(std::int64_t start, std::span<float> stereo) const;

 private:
  std::vector<float> samples_;  //!< interleaved left, right
};

}  // namespace morvek
