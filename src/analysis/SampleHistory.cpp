/// @file SampleHistory.cpp
/// @brief The ring of mixed samples and the placement of the analysis window in it.
#include "analysis/SampleHistory.h"

#include <algorithm>

#include "analysis/AnalysisWindow.h"

namespace morvek {

// The ring holds at least two windows whatever capacity is asked for, and two floats a frame:
// 32768 frames take 65536 floats.
SampleHistory::SampleHistory(int sampleRate, std::size_t deviceLatencyFrames, std::size_t capacityFrames)
    : sampleRate_(sampleRate),
      latencyFrames_(static_cast<std::int64_t>(deviceLatencyFrames)),
      ring_(2 * std::max(capacityFrames, 2 * kFftSize), 0.0f) {}

void SampleHistory::setDeviceLatency(std::size_t frames) {
  std::lock_guard lock(mutex_);
  latencyFrames_ = static_cast<std::int64_t>(frames);
}

void SampleHistory::append(std::span<const float> interleaved, std::uint64_t nowMicros) {
  // Read before the lock, as the ring's size never changes after construction.
  const std::size_t capacity = ring_.size() / 2;
  const std::size_t frames = interleaved.size() / 2;
  std::lock_guard lock(mutex_);
  // Only the newest `capacity` frames of a very large block can be kept.
  const std::size_t skip = frames > capacity ? frames - capacity : 0;
  // Frame f goes into slot f % capacity, the rule copyWindowLocked reads by. With a capacity of
  // 32768 and 32760 frames written, a block of 16 fills slots 32760 to 32767, then 0 to 7.
  std::size_t write = static_cast<std::size_t>((framesWritten_ + static_cast<std::int64_t>(skip)) %
                                               static_cast<std::int64_t>(capacity));
  for (std::size_t frame = skip; frame < frames; ++frame) {
    ring_[2 * write] = interleaved[2 * frame];
    ring_[2 * write + 1] = interleaved[2 * frame + 1];
    if (++write == capacity) write = 0;
  }
  // Taken before framesWritten_ moves on, so that it names this block's first frame, even if that
  // one was skipped.
  lastBlockStart_ = framesWritten_;
  lastBlockMicros_ = nowMicros;
  framesWritten_ += static_cast<std::int64_t>(frames);
}

void SampleHistory::forgetSamples() {
  std::lock_guard lock(mutex_);
  std::fill(ring_.begin(), ring_.end(), 0.0f);
}

std::int64_t SampleHistory::heardFrameLocked(std::uint64_t micros) const {
  // Signed: a moment before the newest block was mixed lies in sound already heard.
  const auto sinceBlock = static_cast<std::int64_t>(micros - lastBlockMicros_);
  // At 44100 Hz, 10000 microseconds after the block was appended is 441 frames on; with a latency
  // of 2048 the frame heard is 1607 before the block's start.
  return lastBlockStart_ + sinceBlock * sampleRate_ / 1000000 - latencyFrames_;
}

void SampleHistory::copyWindowSeenAt(std::uint64_t seenMicros, std::span<float, 2 * kFftSize> stereo) const {
  std::lock_guard lock(mutex_);
  copyWindowLocked(analysisWindowStart(heardFrameLocked(seenMicros), framesWritten_), stereo);
}

void SampleHistory::copyNewestWindow(std::span<float, 2 * kFftSize> stereo, std::size_t framesBack) const {
  std::lock_guard lock(mutex_);
  copyWindowLocked(framesWritten_ - static_cast<std::int64_t>(kFftSize + framesBack), stereo);
}

// The caller holds mutex_ and keeps the window's end at or before framesWritten_; beyond it, slots
// still hold older sound.
void SampleHistory::copyWindowLocked(std::int64_t firstFrame, std::span<float, 2 * kFftSize> stereo) const {
  const auto capacity = static_cast<std::int64_t>(ring_.size() / 2);
  const std::int64_t oldestKept = std::max<std::int64_t>(0, framesWritten_ - capacity);
  std::int64_t frame = firstFrame;
  for (std::size_t i = 0; i < kFftSize; ++i, ++frame) {
    // Also catches negative indices, early in the show, so the remainder below is never negative.
    // With 40000 frames written and a capacity of 32768, frames before 7232 are gone.
    if (frame < oldestKept) {
      stereo[2 * i] = stereo[2 * i + 1] = 0.0f;
    } else {
      const auto slot = static_cast<std::size_t>(frame % capacity);
      stereo[2 * i] = ring_[2 * slot];
      stereo[2 * i + 1] = ring_[2 * slot + 1];
    }
  }
}

}  // namespace morvek
