/// @file CoverScaling.h
/// @brief A picture scaled to cover a frame: as small as covers it, its aspect kept, centred, the rest cut off.
#pragma once

#include "backdrop/PictureFile.h"

namespace morvek {

/// Which part of `picture` covers a `width` x `height` frame, in the picture's pixels: all of its
/// height and the middle of its width when it is wider than the frame's shape, else all of its
/// width and the middle of its height.
struct CoverCrop {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};
CoverCrop coverCropFor(int pictureWidth, int pictureHeight, int width, int height);

/// `picture` resampled to exactly `width` x `height` over that crop, by stb_image_resize's default
/// filters in sRGB (a photograph shrunk keeps its light, and its edges are not aliased); at the
/// frame's own size the picture itself.
Picture coverScaled(const Picture& picture, int width, int height);

}  // namespace morvek
