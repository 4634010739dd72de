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
/// the main thread copies out the analysis window for a picture seen at a given moment.
/// A block appended at time t starts to sound after the device has played what
/// it already holds, which is taken to be `deviceLatencyFrames`. Times are
/// microseconds of one steady clock shared by both threads.
class SampleHistory {
 public:
  SampleHistory(int sampleRate, std::size_t deviceLatencyFrames, std::size_t capacityFrames = 1u << 15);

  /// Any thread. For when the device's buffer is known only once it plays.
  void setDeviceLatency(std::size_t frames);

  /// Audio thread. `interleaved` is stereo, so frames = interleaved.size() / 2.
  void append(std::span<const float> interleaved, std::uint64_t nowMicros);

  /// Any thread. Silences every frame kept so far, timing untouched: for music replaced at the
  /// listener's wish, whose last blocks still in the device should not be shown any more.
  void forgetSamples();

  /// Main thread. Copies the kFftSize stereo frames of the window for a picture seen
  /// at `seenMicros` (analysisWindowStart: centred on the frame heard then, never past
  /// the newest frame mixed so far); frames older than the history are zero.
  void copyWindowSeenAt(std::uint64_t seenMicros, std::span<float, 2 * kFftSize> stereo) const;

  /// Main thread. Copies the kFftSize stereo frames that end at the newest frame appended:
  /// for recorded sound, which is heard before it arrives, so that nothing newer exists.
  /// With `framesBack`, they end that many frames earlier: the picture shown later.
  void copyNewestWindow(std::span<float, 2 * kFftSize> stereo, std::size_t framesBack = 0) const;

 private:
  /// Index of the frame heard at `micros`, counted from the first frame ever appended;
  /// past the newest frame when `micros` lies beyond what has been mixed.
  std::int64_t heardFrameLocked(std::uint64_t micros) const;
  /// Copies kFftSize frames from `firstFrame` on; frames older than the history are zero.
  void copyWindowLocked(std::int64_t firstFrame, std::span<float, 2 * kFftSize> stereo) const;

  const int sampleRate_;
  mutable std::mutex mutex_;           //!< guards everything below: the audio thread writes, the main thread reads
  std::int64_t latencyFrames_;         //!< what the device holds before a new block sounds
  std::vector<float> ring_;            //!< interleaved stereo, capacity frames
  std::int64_t framesWritten_ = 0;     //!< frames appended so far
  std::int64_t lastBlockStart_ = 0;    //!< index of the newest block's first frame
  std::uint64_t lastBlockMicros_ = 0;  //!< when the newest block was appended
};

}  // namespace morvek
