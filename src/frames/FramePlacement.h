/// @file FramePlacement.h
/// @brief Where the show's picture lies in a video frame of another size: as large as fits, its aspect kept, centred;
/// or, filling, the show drawn in the video's shape over all of it.
#pragma once

#include "effect/FrameGeometry.h"
#include "picture/PictureBuffer.h"

namespace morvek {

/// Width and height of the video's frames, in pixels.
struct FrameSize {
  int width = kPictureWidth;
  int height = kPictureHeight;

  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
/// The show is drawn at this size whatever the video's size, unless it fills the video's
/// shape; at it nothing is scaled.
constexpr FrameSize kShowFrameSize{kClassicFrameWidth, kFrameHeight};
static_assert(kShowFrameSize == FrameSize{kPictureWidth, kPictureHeight}, "the picture is the classic frame");

/// A rectangle of pixels inside a frame.
struct PictureArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

/// The show's `show`-sized picture scaled to fill `frame` in one direction, with black
/// bars in the other. Its sides are even, so that the colour planes of 4:2:0 video, half
/// as large, cover it exactly; it is centred to the pixel, rounded to the left and top.
PictureArea showAreaIn(FrameSize frame, FrameSize show = kShowFrameSize);

/// The size the show draws its frames at for a video of size `video`: kShowFrameSize, or with
/// `fill` kFrameHeight rows as wide as the video's shape asks (fillWidthFor).
FrameSize showFrameFor(FrameSize video, bool fill);

/// Where the show's frame lies in the video: as showAreaIn, or with `fill` the whole video, the
/// show's frame stretched by the little its width was rounded. A video wider than the widest
/// frame's shape (kMaxFrameWidth columns, 32:3) or narrower than the narrowest's (kMinFrameWidth,
/// 1:48) has the frame held at that limit stretched across it, wider or taller than drawn.
PictureArea showPlaceIn(FrameSize video, bool fill);

}  // namespace morvek
