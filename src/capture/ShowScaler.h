/// @file ShowScaler.h
/// @brief Scales the show's grey picture to its place in a larger or smaller video frame (libswscale).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "capture/FramePlacement.h"

namespace morvek {

/// Point sampling: every pixel of the result is one pixel of the show, so the noise's grain
/// stays as sharp as it is drawn, and no grey appears that the show did not draw. That also
/// makes the scaling commute with any per-pixel mapping of grey levels, such as grey to luma,
/// so a plane may be mapped before or after it with the same result.
class ShowScaler {
 public:
  /// Throws CaptureError when libswscale cannot scale to `frame`.
  explicit ShowScaler(FrameSize frame);
  ~ShowScaler();
  ShowScaler(const ShowScaler&) = delete;
  ShowScaler& operator=(const ShowScaler&) = delete;

  /// Where the picture goes in the frame.
  const PictureArea& area() const { return area_; }

  /// `show` holds kShowFrameSize one-byte levels, rows without gaps; they are scaled into
  /// area() of the 8-bit plane `frame`, whose rows are `frameStride` bytes apart. The bars
  /// around the area are left as they are.
  void scale(const std::uint8_t* show, std::uint8_t* frame, std::ptrdiff_t frameStride) const;

 private:
  struct Context;
  PictureArea area_;
  std::unique_ptr<Context> context_;
};

}  // namespace morvek
