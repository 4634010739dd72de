/// @file FrameGeometry.h
/// @brief The shape of the show's frame: 768 rows at any width, the band's rows, and the width a screen's shape asks for.
#pragma once

#include <algorithm>
#include <cstdint>

namespace morvek {

/// Every frame is this many rows tall, whatever its width, so the band and the bar keep their
/// rows and only reach further across.
constexpr std::int32_t kFrameHeight = 768;
/// The classic frame's width (4:3), the one the show draws unless asked to fill a shape.
constexpr std::int32_t kClassicFrameWidth = 1024;
/// The shortest and longest side of a frame, and of a video made of frames: below 16 the band and
/// the grain are not there to see, and larger than x264's levels know (8K is 7680 x 4320) helps nobody.
constexpr std::int32_t kMinFrameSide = 16;
constexpr std::int32_t kMaxFrameSide = 8192;

/// Band reach, in rows, above and below the middle row (the bands are not centred).
constexpr std::int32_t kLoudAbove = 182;
constexpr std::int32_t kLoudBelow = 152;
constexpr std::int32_t kSoftAbove = 45;
constexpr std::int32_t kSoftBelow = 15;

/// Rows start .. end - 1 of a frame.
struct BandRows {
  std::int32_t start = 0;
  std::int32_t end = 0;

  friend constexpr bool operator==(const BandRows&, const BandRows&) = default;
};

/// The middle row that the bands are placed around: height / 2, rounded toward zero.
constexpr std::int32_t middleRow(std::int32_t height) { return height / 2; }

/// The LOUD band: rows 202 .. 535 at 768 rows.
constexpr BandRows loudBandRows(std::int32_t height) {
  return {middleRow(height) - kLoudAbove, middleRow(height) + kLoudBelow};
}
/// The SOFT bar: rows 339 .. 398 at 768 rows.
constexpr BandRows softBarRows(std::int32_t height) {
  return {middleRow(height) - kSoftAbove, middleRow(height) + kSoftBelow};
}
/// A SILENT frame's empty band, at the middle row.
constexpr BandRows silentRows(std::int32_t height) { return {middleRow(height), middleRow(height)}; }

/// The frame width for a target `width` x `height` pixels (both positive) at kFrameHeight rows:
/// kFrameHeight * width / height rounded to the nearest even width (1366 for 16:9, 1228 for
/// 16:10, 432 for 9:16, 768 for 1:1, 1024 for 4:3), held within kMinFrameSide .. kMaxFrameSide.
/// Even, so that a frame of the screen's shape scales into a 4:2:0 video without a half column.
constexpr std::int32_t fillWidthFor(std::int64_t width, std::int64_t height) {
  // 2 * round(768 w / 2h) in whole numbers, a half rounding up.
  const std::int64_t halfWidth = (kFrameHeight * width + height) / (2 * height);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(2 * halfWidth, kMinFrameSide, kMaxFrameSide));
}

}  // namespace morvek
