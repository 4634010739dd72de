/// @file ShowScaler.h
/// @brief Scales the show's picture to its place in a larger or smaller video frame, point-sampled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frames/FramePlacement.h"

namespace morvek {

/// Point sampling: every pixel of the result is one pixel of the show, so the noise's grain
/// stays as sharp as it is drawn, and no grey appears that the show did not draw. That also
/// makes the scaling commute with any per-pixel mapping of grey levels, such as grey to luma,
/// so a plane may be mapped before or after it with the same result.
///
/// Pixel i of n in a row (or column) shows pixel floor((i + 1/2) * step) of the show's, where
/// step = show / n in 16.16 fixed point, rounded to the nearest: the pixels libswscale's point
/// mode picks, so that the videos are the bytes FFmpeg's own scaler would make of the show.
class ShowScaler {
 public:
  /// For a video frame of size `frame`, the show drawn at showFrameFor(frame, fill) and placed
  /// as showPlaceIn places it.
  explicit ShowScaler(FrameSize frame, bool fill = false);

  /// The size of the show's frames that scale() takes.
  const FrameSize& show() const { return show_; }
  /// Where the picture goes in the frame.
  const PictureArea& area() const { return area_; }

  /// `show` holds show() pixels, rows without gaps; they are scaled into area() of
  /// `frame`, whose rows are `frameStride` pixels apart. The bars around the area are left
  /// as they are.
  void scale(const std::uint8_t* show, std::uint8_t* frame, std::ptrdiff_t frameStride) const;
  void scale(const std::uint32_t* show, std::uint32_t* frame, std::ptrdiff_t frameStride) const;

 private:
  template <typename Pixel>
  void scaleAny(const Pixel* show, Pixel* frame, std::ptrdiff_t frameStride) const;

  FrameSize show_;
  PictureArea area_;
  std::vector<int> showColumns_;  //!< for each column of the area, the show's column it shows
  std::vector<int> showRows_;     //!< for each row of the area, the show's row it shows
};

}  // namespace morvek
