/// @file FramePlacement.h
/// @brief Where the show's picture lies in a video frame of another size: as large as fits, its aspect kept, centred.
#pragma once

#include "picture/PictureBuffer.h"

namespace morvek {

/// Width and height of the video's frames, in pixels.
struct FrameSize {
  int width = kPictureWidth;
  int height = kPictureHeight;

  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
/// The show is drawn at this size whatever the video's size; at it nothing is scaled.
constexpr FrameSize kShowFrameSize{kPictureWidth, kPictureHeight};

/// A rectangle of pixels inside a frame.
struct PictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

/// The show's kShowFrameSize picture scaled to fill `frame` in one direction, with black
/// bars in the other. Its sides are even, so that the colour planes of 4:2:0 video, half
/// as large, cover it exactly; it is centred to the pixel, rounded to the left and top.
PictureArea showAreaIn(FrameSize frame);

}  // namespace morvek
