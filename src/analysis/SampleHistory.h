/// @file SampleHistory.h
/// @brief The most recent mixed stereo samples and when they reach the speaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "effect/FrequencyBins.h"

namespace morvek {

/// The mixer appends each block it hands to the device (on the audio thread);
/// the main thread copies out the window that is audible at a given moment.
/// A block appended at time t starts to sound after the device has played what
/// it already holds, which is taken to be `deviceLatencyFrames`.
class SampleHistory {
 public:
  SampleHistory(int sampleRate, std::size_t deviceLatencyFrames, std::size_t capacityFrames = 1u << 15);

  /// Audio thread. `interleaved` is stereo, so frames = interleaved.size() / 2.
  void append(std::span<const float> interleaved, std::uint64_t nowMicros);

  /// Main thread. Copies the kFftSize stereo frames that end at the frame audible at
  /// `nowMicros` (never past the newest frame); frames older than the history are zero.
  void copyAudibleWindow(std::uint64_t nowMicros, std::span<float, 2 * kFftSize> stereo) const;

 private:
  /// Index of the frame audible at `nowMicros`, counted from the first frame ever appended.
  std::int64_t audibleFrameLocked(std::uint64_t nowMicros) const;

  const int sampleRate_;
  const std::int64_t latencyFrames_;
  mutable std::mutex mutex_;           //!< guards everything below: the audio thread writes, the main thread reads
  std::vector<float> ring_;            //!< interleaved stereo, capacity frames
  std::int64_t framesWritten_ = 0;     //!< frames appended so far
  std::int64_t lastBlockStart_ = 0;    //!< index of the newest block's first frame
  std::uint64_t lastBlockMicros_ = 0;  //!< when the newest block was appended
};

}  // namespace morvek
