/// @file VideoFormat.h
/// @brief What the command line asks of the video: its size, rate, codec family and where it goes.
#pragma once

#include "capture/AlphaFormats.h"
#include "frames/FrameTiming.h"

namespace morvek {

struct VideoFormat {
  int width = 0;   //!< of the video; the show's frames are scaled to fit when it is not the show's size
  int height = 0;
  bool fill = false;  //!< the show's frames have the video's shape: showFrameFor(size, true)
  FrameRate frameRate;
  bool lossless = false;  //!< FFV1 (bgr0, exact) + FLAC in Matroska; else H.264 yuv420p + AAC in MP4
  int crf = 23;           //!< x264's constant rate factor, for H.264
  /// Written straight into a device or FIFO: nothing can be rearranged there afterwards,
  /// so an MP4 is fragmented; and without --lossless the name's extension, if any,
  /// picks the container (MP4 when there is none).
  bool intoDevice = false;
  /// With --alpha: the format the output's name picked; it replaces `lossless`'s choice. The
  /// frames become white light whose opacity is their grey.
  const AlphaFormat* alpha = nullptr;
  /// With --background: each frame comes with the picture it is laid over (lightLevelsOver).
  bool backdrop = false;
};

}  // namespace morvek
