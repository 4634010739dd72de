/// @file VideoCodecs.h
/// @brief The formats the capture writes, one table entry each: encoders, their fixed settings and the container.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <string>

#include "capture/FfmpegHandles.h"
#include "capture/VideoFormat.h"

namespace morvek {

/// How the show's grey frames are laid into an encoder's picture.
enum class PictureLayout {
  Yuv420,  //!< studio-range luma, neutral chroma
  Bgr0,    //!< the show's own pixels
};

/// One format the capture writes. Every setting that shapes the bytes is fixed here, threads
/// too: each segment of the video is encoded by an encoder of its own on one thread, so the
/// bytes are the same on any machine and the cores are used by encoding segments side by side.
struct VideoCodec {
  const char* videoEncoder;
  AVPixelFormat pixelFormat;
  PictureLayout layout;
  /// The settings beyond size, rate and pixel format, on an encoder not yet opened.
  void (*configure)(AVCodecContext& encoder, const VideoFormat& format);
  /// What one worker holds while it encodes, for each pixel of a frame: the encoder's frames
  /// in flight and the worker's own (measured on one worker: x264 veryfast about 68 from 1080p to
  /// 4320p, FFV1 about 160).
  std::int64_t workerBytesPerPixel;
  const char* container;  //!< for a file
  const char* soundEncoder;
  AVSampleFormat soundFormat;
  std::int64_t soundBitRate;  //!< 0 for a lossless sound encoder
};

/// The table's entry for `format`.
const VideoCodec& videoCodecFor(const VideoFormat& format);

/// The muxer for this output: see VideoFormat::intoDevice.
const char* containerFor(const std::string& displayName, const VideoFormat& format);

/// A video encoder for `format`, opened, at the frame rate's time base (frame n at pts n).
/// `globalHeader`: the container wants the codec's headers apart from the packets.
/// Failures throw CaptureError naming `displayName`.
CodecContext openVideoEncoder(const VideoFormat& format, bool globalHeader, const std::string& displayName);

/// The sound encoder for `format`, opened, at 1 / kSampleRate.
CodecContext openSoundEncoder(const VideoFormat& format, bool globalHeader, const std::string& displayName);

/// Whether the muxer `container` wants the codecs' headers apart from the packets.
bool wantsGlobalHeader(const char* container);

}  // namespace morvek
