/// @file CaptureRun.h
/// @brief One whole capture: decode the music, render every frame as the show would, encode, rename.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "capture/CaptureOptions.h"
#include "effect/FlashMeasure.h"

namespace morvek {

struct CaptureResult {
  std::int64_t frames = 0;
  double showSeconds = 0.0;  //!< length of the video
  std::optional<FlashReport> flashes;  //!< with --flash-report: the measure over the frames written
};

/// Called after each frame with the frames done and the frames in all.
using FrameProgress = std::function<void(std::int64_t framesDone, std::int64_t framesTotal)>;

/// Writes the capture described by `options` under a temporary name and renames it to
/// options.outputPath once it is complete. `pictureFile` is the PCX picture that
/// picture mode shows. Throws CaptureError for every failure the user can meet.
CaptureResult runCapture(const CaptureOptions& options, std::span<const std::uint8_t> pictureFile,
                         const FrameProgress& progress);

}  // namespace morvek
