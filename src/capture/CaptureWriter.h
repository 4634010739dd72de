/// @file CaptureWriter.h
/// @brief Encodes the rendered frames and the sound beside them into one video file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "capture/ChapterList.h"
#include "capture/VideoFormat.h"

namespace morvek {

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
