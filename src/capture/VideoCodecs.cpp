#include "capture/VideoCodecs.h"

#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "effect/FrequencyBins.h"

namespace morvek {

namespace {

constexpr char kH264Preset[] = "veryfast";
/// With B-frames, x264's macroblock tree reads memory it never wrote when a frame of noise opens
/// an encoder (MALLOC_PERTURB_ on one core changes the bytes): they then follow what the heap
/// held, and differ with the number of workers. Without B-frames every segment's bytes follow its
/// frames alone; without scene cuts too, since alone every frame of noise would be a key frame.
/// On the show's noise the file is then as large and as good as one encoder's with both (2 %
/// smaller, SSIM 0.0006 lower, over 10 s of 1080p60); the macroblock tree off instead costs a
/// quarter more bytes at the same quality factor.
constexpr char kH264Params[] = "bframes=0:scenecut=0";

void configureH264(AVCodecContext& encoder, const VideoFormat& format) {
  encoder.color_range = AVCOL_RANGE_MPEG;
  encoder.colorspace = AVCOL_SPC_SMPTE170M;
  encoder.color_primaries = AVCOL_PRI_SMPTE170M;
  encoder.color_trc = AVCOL_TRC_SMPTE170M;
  av_opt_set(encoder.priv_data, "preset", kH264Preset, 0);
  av_opt_set_double(encoder.priv_data, "crf", format.crf, 0);
  av_opt_set(encoder.priv_data, "x264-params", kH264Params, 0);
}

void configureFfv1(AVCodecContext& encoder, const VideoFormat&) {
  encoder.level = 3;  // FFV1 version 3: sliced, with a CRC per slice
}

constexpr VideoCodec kH264{"libx264", AV_PIX_FMT_YUV420P, PictureLayout::Yuv420, configureH264, 68,
                           "mp4",     "aac",             AV_SAMPLE_FMT_FLTP,     192000};
constexpr VideoCodec kFfv1{"ffv1", AV_PIX_FMT_BGR0, PictureLayout::Bgr0, configureFfv1, 160,
                           "matroska", "flac",     AV_SAMPLE_FMT_S16, 0};

/// A context for the encoder `name`, not opened yet.
CodecContext encoderContext(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) throw CaptureError(std::string("this FFmpeg has no ") + name + " encoder");
  return CodecContext(allocated(avcodec_alloc_context3(codec)));
}

}  // namespace

const VideoCodec& videoCodecFor(const VideoFormat& format) { return format.lossless ? kFfv1 : kH264; }

const char* containerFor(const std::string& displayName, const VideoFormat& format) {
  if (format.lossless) return videoCodecFor(format).container;
  if (format.intoDevice && std::filesystem::path(displayName).has_extension()) {
    if (const AVOutputFormat* guessed = av_guess_format(nullptr, displayName.c_str(), nullptr)) return guessed->name;
  }
  return videoCodecFor(format).container;
}

CodecContext openVideoEncoder(const VideoFormat& format, bool globalHeader, const std::string& displayName) {
  const VideoCodec& entry = videoCodecFor(format);
  CodecContext context = encoderContext(entry.videoEncoder);
  AVCodecContext& encoder = *context;
  encoder.width = format.width;
  encoder.height = format.height;
  encoder.time_base = AVRational{static_cast<int>(format.frameRate.denominator),
                                 static_cast<int>(format.frameRate.numerator)};
  encoder.framerate = AVRational{static_cast<int>(format.frameRate.numerator),
                                 static_cast<int>(format.frameRate.denominator)};
  encoder.pix_fmt = entry.pixelFormat;
  // One thread: the segments give the parallelism, and no encoder's bytes depend on the machine.
  encoder.thread_count = 1;
  entry.configure(encoder, format);
  if (globalHeader) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  encoder.flags |= AV_CODEC_FLAG_BITEXACT;
  checked(avcodec_open2(&encoder, nullptr, nullptr), "cannot encode video for " + displayName);
  return context;
}

CodecContext openSoundEncoder(const VideoFormat& format, bool globalHeader, const std::string& displayName) {
  const VideoCodec& entry = videoCodecFor(format);
  CodecContext context = encoderContext(entry.soundEncoder);
  AVCodecContext& encoder = *context;
  encoder.sample_fmt = entry.soundFormat;
  encoder.sample_rate = kSampleRate;
  encoder.time_base = AVRational{1, kSampleRate};
  const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  checked(av_channel_layout_copy(&encoder.ch_layout, &stereo), "cannot encode sound for " + displayName);
  if (entry.soundBitRate > 0) encoder.bit_rate = entry.soundBitRate;
  if (globalHeader) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  encoder.flags |= AV_CODEC_FLAG_BITEXACT;
  checked(avcodec_open2(&encoder, nullptr, nullptr), "cannot encode sound for " + displayName);
  return context;
}

bool wantsGlobalHeader(const char* container) {
  const AVOutputFormat* format = av_guess_format(container, nullptr, nullptr);
  return format != nullptr && (format->flags & AVFMT_GLOBALHEADER) != 0;
}

}  // namespace morvek
