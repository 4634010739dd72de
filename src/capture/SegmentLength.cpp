#include "capture/SegmentLength.h"

#include <algorithm>
#include <cmath>

namespace morvek {

std::int64_t framesPerSegment(FrameRate rate, FrameSize size) {
  const double pixels = static_cast<double>(size.width) * static_cast<double>(size.height);
  const double seconds =
      std::clamp(kLongestSegmentSeconds * static_cast<double>(kSegmentPixels) / pixels, kShortestSegmentSeconds,
                 kLongestSegmentSeconds);
  // In whole seconds, so that the segments of a 60000/1001 video line up as its clock does.
  const double frames = std::round(seconds) * static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
  return std::max<std::int64_t>(1, std::llround(frames));
}

}  // namespace morvek
