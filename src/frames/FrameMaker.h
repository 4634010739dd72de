/// @file FrameMaker.h
/// @brief The show made offline at a fixed frame rate: each frame from the sound heard with it, for morvek-capture and
/// the page's video alike.
#pragma once

#include <cstdint>
#include <span>

#include "frames/FramePlanner.h"

namespace morvek {

/// Makes frame 0, 1, 2, ... in order, as the show would draw them if every frame came exactly
/// on time: the FramePlanner's frames, painted one after the other.
class FrameMaker {
 public:
  /// `music` outlives this and is read by it and its owner, who forgets what neither needs.
  /// `picture` is shown in painMode only; it is copied.
  FrameMaker(StreamedMusic& music, const FrameSettings& settings, const PictureBuffer& picture)
      : planner_(music, settings, picture), painter_(settings, picture) {}

  /// The frame makeNextFrame() makes.
  std::int64_t nextFrame() const { return planner_.nextFrame(); }

  /// The size of every frame made: the settings' frameWidth by kFrameHeight.
  FrameSize frameSize() const { return painter_.frameSize(); }

  /// Whether the sound heard with `frame` starts inside the track: the frames of a track
  /// heard once are those that carry it.
  bool carriesMusic(std::int64_t frame) { return planner_.carriesMusic(frame); }

  /// Frame nextFrame(): frameSize() grey pixels 0x00RRGGBB, rows without gaps, valid
  /// until the next call. Music before the frame's window may be forgotten before it.
  std::span<const std::uint32_t> makeNextFrame() { return painter_.paint(planner_.planNextFrame()); }

 private:
  FramePlanner planner_;
  PlannedFramePainter painter_;
};

}  // namespace morvek
