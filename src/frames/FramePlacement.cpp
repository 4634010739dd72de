#include "frames/FramePlacement.h"

#include <cstdint>

namespace morvek {

namespace {

constexpr int evenAtMost(std::int64_t value) { return static_cast<int>(value - value % 2); }

}  // namespace

PictureArea showAreaIn(FrameSize frame) {
  const std::int64_t width = frame.width;
  const std::int64_t height = frame.height;
  PictureArea area;
  // Whole-number cross products: a frame exactly 4:3 is filled with no bar at all.
  if (width * kShowFrameSize.height >= height * kShowFrameSize.width) {
    area.height = frame.height;
    area.width = evenAtMost(height * kShowFrameSize.width / kShowFrameSize.height);
  } else {
    area.width = frame.width;
    area.height = evenAtMost(width * kShowFrameSize.height / kShowFrameSize.width);
  }
  area.x = (frame.width - area.width) / 2;
  area.y = (frame.height - area.height) / 2;
  return area;
}

}  // namespace morvek
