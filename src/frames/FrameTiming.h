/// @file FrameTiming.h
/// @brief Frame rate, frame count, and which sound each captured frame is seen with and looks at.
#pragma once

#include <cstdint>

namespace morvek {

/// Frames per second as an exact fraction, numerator / denominator (60000/1001 stays exact).
struct FrameRate {
  std::int64_t numerator = 60;
  std::int64_t denominator = 1;

  friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

/// Frames in a capture of `seconds`, rounded to the nearest whole frame.
std::int64_t frameCountFor(double seconds, FrameRate rate);

/// round(frame * kSampleRate / rate), halves rounding up, in exact integer arithmetic:
/// the sound frame heard when frame `frame` appears (it is seen at frame / rate seconds).
/// Frame n carries the sound from frameStartSample(n) up to frameStartSample(n + 1), so
/// a capture of n frames carries frameStartSample(n) sound frames.
std::int64_t frameStartSample(std::int64_t frame, FrameRate rate);

/// First sound frame of the kFftSize-frame window that frame `frame` analyses: the
/// window is centred on frameStartSample(frame), by the rule the live show follows too.
std::int64_t frameWindowStart(std::int64_t frame, FrameRate rate);

}  // namespace morvek
