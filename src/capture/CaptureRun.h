/// @file CaptureRun.h
/// @brief One whole capture: decode the music, render every frame as the show would, encode, rename.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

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

/// Called with one line for the user that the capture goes on after: a track left out and why.
using CaptureNotice = std::function<void(const std::string& line)>;

/// Writes the capture described by `options` under a temporary name and renames it to
/// options.outputPath once it is complete; then the chapters' text, when asked for.
/// `pictureFile` is the PCX picture that picture mode shows. The music's tracks play in
/// turn; with several, the video carries a chapter for each. Throws CaptureError for
/// every failure the user can meet.
CaptureResult runCapture(const CaptureOptions& options, std::span<const std::uint8_t> pictureFile,
                         const FrameProgress& progress, const CaptureNotice& notice);

/// The notice for a track left out: the reason, which names the track, as the show says it.
std::string skippedLine(const std::string& reason);

}  // namespace morvek
