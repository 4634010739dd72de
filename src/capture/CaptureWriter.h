/// @file CaptureWriter.h
/// @brief Encodes the rendered frames and the sound beside them into one video file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "capture/AlphaFormats.h"
#include "capture/ChapterList.h"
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

/// Writes to the file `path`, taken as a file name whatever it holds (a colon too). For
/// a file the container is chosen by `lossless`, not by the name.
/// Frames and sound may come in any proportion; the muxer interleaves them.
/// Every failure throws CaptureError naming `displayName`.
class CaptureWriter {
 public:
  CaptureWriter(const std::string& path, const std::string& displayName, const VideoFormat& format);
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  /// One frame of the show: showFrameFor(the video's size, fill) grey pixels 0x00RRGGBB, rows without gaps.
  /// With a backdrop, `backdrop` is the picture behind it at the video's size, 0x00RRGGBB.
  void writeFrame(std::span<const std::uint32_t> pixels, std::span<const std::uint32_t> backdrop = {});

  /// Interleaved stereo float at kSampleRate; it is queued until the encoder takes it,
  /// so long stretches of sound come best in pieces.
  void writeSound(std::span<const float> interleavedStereo);

  /// Marks these chapters in the file, titled, at their times in sound frames. Before
  /// finish(); a file (not a device) takes them in MP4 and Matroska alike.
  void addChapters(std::span<const Chapter> chapters);

  /// Flushes both encoders and completes the file. Nothing may be written after it.
  void finish();

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

}  // namespace morvek
