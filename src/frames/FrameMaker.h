/// @file FrameMaker.h
/// @brief The show made offline at a fixed frame rate: each frame from the sound heard with it, for morvek-capture and
/// the page's video alike.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "analysis/SpectrumGain.h"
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

/// Makes frame 0, 1, 2, ... in order, as the show would draw them if every frame came exactly
/// on time: frame n analyses the window around frameStartSample(n), and the automatic gain
/// steps 1 / rate from frame to frame, whatever the machine does.
class FrameMaker {
 public:
  /// `music` outlives this and is read by it and its owner, who forgets what neither needs.
  /// `picture` is shown in painMode only; it is copied.
  FrameMaker(StreamedMusic& music, const FrameSettings& settings, const PictureBuffer& picture);
  ~FrameMaker();
  FrameMaker(const FrameMaker&) = delete;
  FrameMaker& operator=(const FrameMaker&) = delete;

  /// The frame makeNextFrame() makes.
  std::int64_t nextFrame() const { return nextFrame_; }

  /// The size of every frame made: the settings' frameWidth by kFrameHeight.
  FrameSize frameSize() const { return size_; }

  /// Whether the sound heard with `frame` starts inside the track: the frames of a track
  /// heard once are those that carry it.
  bool carriesMusic(std::int64_t frame);

  /// Frame nextFrame(): frameSize() grey pixels 0x00RRGGBB, rows without gaps, valid
  /// until the next call. Music before the frame's window may be forgotten before it.
  std::span<const std::uint32_t> makeNextFrame();

 private:
  struct ShowState;

  StreamedMusic& music_;
  FrameRate rate_;
  FrameSize size_;
  std::unique_ptr<ShowState> show_;  //!< the analysis's buffers, large: on the heap
  std::vector<std::uint32_t> pixels_;
  std::int64_t nextFrame_ = 0;
};

}  // namespace morvek
