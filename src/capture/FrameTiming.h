/// @file FrameTiming.h
/// @brief Frame rate, frame count and the sample at which each captured frame looks at the sound.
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
/// frame n of the capture analyses the kFftSize stereo frames that end just before
/// this sample index, and a capture of n frames carries this many sound frames.
std::int64_t frameEndSample(std::int64_t frame, FrameRate rate);

}  // namespace morvek
