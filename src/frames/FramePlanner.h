/// @file FramePlanner.h
/// @brief The show's frames decided in order without painting them: each frame's plan and where the noise stands
/// at its start, so that any stretch of frames can then be painted on its own, anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "analysis/SpectrumGain.h"
#include "effect/FramePlan.h"
#include "frames/FramePlacement.h"
#include "frames/FrameTiming.h"
#include "frames/StreamedMusic.h"
#include "picture/PictureBuffer.h"

namespace morvek {

/// What changes the frames, besides the music.
struct FrameSettings {
  FrameRate rate;
  bool painMode = false;
  GainSetting gain;  //!< the default changes nothing
  bool flashLimit = false;  //!< keep the frames within the flash limit (FlashLimiter)
  /// The frames are this wide at kFrameHeight rows: kClassicFrameWidth, or for a video that the
  /// show fills, showFrameFor(video, true).width.
  std::int32_t frameWidth = kClassicFrameWidth;
};

/// One frame as decided: all that painting it needs, apart from the picture.
struct PlannedFrame {
  std::int64_t index = 0;
  FramePlan plan;
  std::uint32_t noiseState = 0;  //!< the noise generator's state before the frame's first noise pixel
};

/// Noise pixels `plan` paints at `width`: one generator step each, in the band of a loud frame.
std::int64_t noisePixelsOf(const FramePlan& plan, std::int32_t width);

/// Decides frame 0, 1, 2, ... in order, as the show would if every frame came exactly on time:
/// frame n analyses the window around frameStartSample(n), the automatic gain steps 1 / rate
/// from frame to frame and the flash limit counts every frame before it. What one frame decides
/// depends on all the frames before it, so this runs alone and in order; it costs an analysis a
/// frame and no pixels, and the noise generator is jumped over each frame's noise in one step.
class FramePlanner {
 public:
  /// `music` outlives this and is read by it and its owner, who forgets what neither needs.
  /// `picture` is read here only (for the flash limit in picture mode).
  FramePlanner(StreamedMusic& music, const FrameSettings& settings, const PictureBuffer& picture);
  ~FramePlanner();
  FramePlanner(const FramePlanner&) = delete;
  FramePlanner& operator=(const FramePlanner&) = delete;

  /// The frame planNextFrame() decides.
  std::int64_t nextFrame() const { return nextFrame_; }

  /// Whether the sound heard with `frame` starts inside the track: the frames of a track
  /// heard once are those that carry it.
  bool carriesMusic(std::int64_t frame);

  /// Frame nextFrame(). Music before the frame's window may be forgotten before it.
  PlannedFrame planNextFrame();

 private:
  struct AnalysisState;

  StreamedMusic& music_;
  FrameRate rate_;
  FrameSize size_;
  std::unique_ptr<AnalysisState> analysis_;  //!< the analysis's buffers, large: on the heap
  std::int64_t nextFrame_ = 0;
};

/// Paints planned frames at one size and mode: any frame of any stretch, in any order, on any thread.
class PlannedFramePainter {
 public:
  /// `picture` is copied, laid out at the frames' width.
  PlannedFramePainter(const FrameSettings& settings, const PictureBuffer& picture);

  /// The size of every frame painted: the settings' frameWidth by kFrameHeight.
  FrameSize frameSize() const { return size_; }

  /// frameSize() grey pixels 0x00RRGGBB, rows without gaps, valid until the next call.
  std::span<const std::uint32_t> paint(const PlannedFrame& frame);

 private:
  FrameSize size_;
  bool painMode_;
  std::vector<std::uint32_t> picture_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace morvek
