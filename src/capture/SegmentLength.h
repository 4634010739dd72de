/// @file SegmentLength.h
/// @brief How many frames each segment of a video holds: set by the frame rate and the size, never by the machine.
#pragma once

#include <cstdint>

#include "frames/FramePlacement.h"
#include "frames/FrameTiming.h"

namespace morvek {

/// A segment lasts kLongestSegmentSeconds at 1080p and below, shorter for larger frames so that
/// each holds about as much work, and never less than kShortestSegmentSeconds. Every segment
/// starts on a key frame, which costs bytes (though x264 puts one every 250 frames anyway,
/// 4.2 s at 60 fps), and the work is shared out in whole segments: 30 s of 1080p is 8 of them,
/// one for each of 8 cores.
constexpr double kLongestSegmentSeconds = 4.0;
constexpr double kShortestSegmentSeconds = 1.0;
constexpr std::int64_t kSegmentPixels = 1920 * 1080;

/// The frames of every segment of a video of `size` at `rate` (the last may hold fewer).
std::int64_t framesPerSegment(FrameRate rate, FrameSize size);

}  // namespace morvek
