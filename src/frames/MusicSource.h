/// @file MusicSource.h
/// @brief A track that comes piece by piece, as a decoder gives it, and can start over.
#pragma once

#include <cstddef>
#include <span>

namespace morvek {

/// Interleaved stereo float frames at kSampleRate, in order from the track's first.
class MusicSource {
 public:
  virtual ~MusicSource() = default;

  /// Fills the start of `stereo` with the next frames and returns how many (at most
  /// stereo.size() / 2); 0 once the track has ended.
  virtual std::size_t read(std::span<float> stereo) = 0;

  /// Starts over from the track's first frame: what follows is what came the first time.
  virtual void rewind() = 0;
};

}  // namespace morvek
