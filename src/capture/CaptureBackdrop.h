/// @file CaptureBackdrop.h
/// @brief The picture behind the band for each frame of a capture: one file's, or each track's cover.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "backdrop/Backdrop.h"
#include "frames/FramePlacement.h"
#include "tracks/TrackList.h"

namespace morvek {

class CaptureBackdrop {
 public:
  /// A picture file is read now, before any work; a track's cover as the track is first heard.
  /// Throws CaptureError naming a picture that cannot be shown.
  CaptureBackdrop(const BackdropChoice& choice, FrameSize video, const std::vector<Track>& tracks);

  /// Whether --background asked for a picture at all.
  bool active() const { return choice_.kind != BackdropChoice::Kind::None; }

  /// The picture at the video's size for a frame whose sound starts in `track` (none: black).
  /// A cover that cannot be decoded ends the capture: CaptureError, naming it.
  std::span<const std::uint32_t> forTrack(std::optional<std::size_t> track);

 private:
  BackdropChoice choice_;
  FrameSize video_;
  const std::vector<Track>& tracks_;  //!< outlives this
  Backdrop backdrop_;
  std::optional<std::size_t> shownTrack_;  //!< whose cover backdrop_ holds
};

}  // namespace morvek
