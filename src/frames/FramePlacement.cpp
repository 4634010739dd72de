#include "frames/FramePlacement.h"

#include <cstdint>

namespace morvek {

namespace {

constexpr int evenAtMost(std::int64_t value) { return static_cast<int>(value - value % 2); }

}  // namespace

PictureArea showAreaIn(FrameSize frame, FrameSize show) {
  const std::int64_t width = frame.width;
  const std::int64_t height = frame.height;
  PictureArea area;
  // Whole-number cross products: a frame of exactly the show's shape is filled with no bar at all.
  if (width * show.height >= height * show.width) {
    area.height = frame.height;
    area.width = evenAtMost(height * show.width / show.height);
  } else {
    area.width = frame.width;
    area.height = evenAtMost(width * show.height / show.width);
  }
  area.x = (frame.width - area.width) / 2;
  area.y = (frame.height - area.height) / 2;
  return area;
}

FrameSize showFrameFor(FrameSize video, bool fill) {
  if (!fill) return kShowFrameSize;
  return FrameSize{fillWidthFor(video.width, video.height), kFrameHeight};
}

PictureArea showPlaceIn(FrameSize video, bool fill) {
  // Filling, a shape beyond the widest or narrowest frame is stretched over the whole video as
  // well: a fill has no black sides.
  if (fill) return PictureArea{0, 0, video.width, video.height};
  return showAreaIn(video, showFrameFor(video, fill));
}

}  // namespace morvek
