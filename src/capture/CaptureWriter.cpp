#include "capture/CaptureWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "capture/AlphaPlanes.h"
#include "capture/FfmpegHandles.h"
#include "capture/GreyToYuv.h"
#include "effect/LightRule.h"
#include "frames/ShowScaler.h"
#include "effect/FrequencyBins.h"

namespace morvek {

namespace {

constexpr char kH264Preset[] = "veryfast";
/// x264's output depends on how many frame threads it runs, and left to itself it takes one and a
/// half per core: a fixed count makes the same music and options the same bytes on any machine.
/// Four keep two cores as busy as the three that x264 chose for them.
constexpr int kH264Threads = 4;
/// With four frame threads x264 gives its lookahead one thread, and on a machine with more cores
/// that one thread is what the whole capture waits for (busy three quarters of the time while the
/// frame threads idle). Three share its work by rows: a quarter less time on six cores, about the same
/// on two. Fixed too, since the rows each one takes shape the bytes.
constexpr char kH264Params[] = "lookahead-threads=3";
constexpr std::int64_t kAacBitRate = 192000;
constexpr int kStereo = 2;
/// The show's pixels as bytes in memory on a little-endian machine: B, G, R, 0.
constexpr AVPixelFormat kShowPixelFormat = AV_PIX_FMT_BGR0;

const AVCodec* findEncoder(const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) throw CaptureError(std::string("this FFmpeg has no ") + name + " encoder");
  return codec;
}

/// The muxer for this output: see VideoFormat::intoDevice.
const char* containerFor(const std::string& displayName, const VideoFormat& format) {
  if (format.alpha != nullptr) return format.alpha->container.data();
  if (format.lossless) return "matroska";
  if (format.intoDevice && std::filesystem::path(displayName).has_extension()) {
    if (const AVOutputFormat* guessed = av_guess_format(nullptr, displayName.c_str(), nullptr)) return guessed->name;
  }
  return "mp4";
}

/// The alpha format's settings as FFmpeg's options for avcodec_open2.
AVDictionary* settingsOf(std::span<const EncoderSetting> settings) {
  AVDictionary* options = nullptr;
  for (const EncoderSetting& setting : settings) {
    av_dict_set(&options, std::string(setting.name).c_str(), std::string(setting.value).c_str(), 0);
  }
  return options;
}

struct ScalerFreer {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

}  // namespace

struct CaptureWriter::Streams {
  std::string displayName;
  VideoFormat format;
  OutputFormat output;
  CodecContext videoEncoder;
  CodecContext soundEncoder;
  AVStream* videoStream = nullptr;  //!< owned by output
  AVStream* soundStream = nullptr;  //!< owned by output
  Frame videoFrame;
  Frame soundFrame;
  Packet packet;
  Resampler soundConverter;  //!< interleaved float to the sound encoder's sample format
  AudioFifo pendingSound;    //!< sound not yet a whole encoder frame
  std::vector<float> soundChunk;  //!< scratch: one encoder frame taken from pendingSound
  std::vector<float> clippedSound;  //!< scratch: writeSound's samples within full scale
  std::int64_t framesWritten = 0;
  std::int64_t soundFramesWritten = 0;
  std::optional<ShowScaler> scaler;         //!< only when the video is not the show's size
  std::vector<std::uint8_t> showLevels;     //!< scratch: the show's frame, one byte a pixel
  std::vector<std::uint8_t> scaledLevels;   //!< lossless or layered: the frame's grey levels, bars black once and for all
  std::vector<std::uint32_t> litFrame;      //!< with a backdrop: the frame laid over it, 0x00RRGGBB
  std::unique_ptr<SwsContext, ScalerFreer> colourConverter;  //!< with a backdrop into H.264: RGB to BT.601 YUV
  Resampler rateConverter;  //!< when the sound encoder takes another rate than the analysis's (Opus)
  int soundRate = kSampleRate;  //!< the sound encoder's

  bool layered() const { return format.alpha != nullptr || format.backdrop; }

  bool scaled() const { return scaler.has_value(); }

  void openScaler() {
    const FrameSize video{format.width, format.height};
    const FrameSize show = showFrameFor(video, format.fill);
    if (video == show) return;
    scaler.emplace(video, format.fill);
    showLevels.resize(static_cast<std::size_t>(show.width) * show.height);
    if (format.lossless || layered()) scaledLevels.assign(static_cast<std::size_t>(format.width) * format.height, 0);
  }

  /// The show's frame as grey levels at the video's size, bars black.
  std::span<const std::uint8_t> videoLevels(std::span<const std::uint32_t> pixels) {
    if (!scaled()) {
      scaledLevels.resize(pixels.size());
      greyLevelsOf(pixels, scaledLevels, false);
    } else {
      greyLevelsOf(pixels, showLevels, false);
      scaler->scale(showLevels.data(), scaledLevels.data(), format.width);
    }
    return scaledLevels;
  }

  /// The frame as --alpha or --background want it, into `frame`.
  void writeLayered(std::span<const std::uint32_t> pixels, std::span<const std::uint32_t> backdrop, AVFrame& frame) {
    const std::span<const std::uint8_t> levels = videoLevels(pixels);
    if (format.alpha != nullptr) {
      writeWhiteWithAlpha(levels, format.width, format.height, format.alpha->layout,
                          PicturePlanes{frame.data, frame.linesize});
      return;
    }
    litFrame.resize(levels.size());
    lightLevelsOver(levels, backdrop, litFrame);
    const std::size_t rowBytes = static_cast<std::size_t>(format.width) * sizeof(std::uint32_t);
    if (format.lossless) {
      for (int y = 0; y < format.height; ++y) {
        std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
                    litFrame.data() + static_cast<std::ptrdiff_t>(y) * format.width, rowBytes);
      }
      return;
    }
    const auto* source = reinterpret_cast<const std::uint8_t*>(litFrame.data());
    const int sourceStride = static_cast<int>(rowBytes);
    sws_scale(colourConverter.get(), &source, &sourceStride, 0, format.height, frame.data, frame.linesize);
  }

  void openColourConverter() {
    if (!format.backdrop || format.lossless) return;
    // At the same size only the colours change; BT.601 studio range, as the stream is tagged.
    colourConverter.reset(sws_getContext(format.width, format.height, kShowPixelFormat, format.width, format.height,
                                         AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                                         nullptr, nullptr));
    if (!colourConverter) throw CaptureError(failure("cannot encode video for"));
  }

  /// The show's frame scaled into `frame`, bars and all.
  void writeScaled(std::span<const std::uint32_t> pixels, AVFrame& frame) {
    greyLevelsOf(pixels, showLevels, !format.lossless);
    if (format.lossless) {
      scaler->scale(showLevels.data(), scaledLevels.data(), format.width);
      for (int y = 0; y < format.height; ++y) {
        const std::uint8_t* levels = scaledLevels.data() + static_cast<std::ptrdiff_t>(y) * format.width;
        auto* row = reinterpret_cast<std::uint32_t*>(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0]);
        for (int x = 0; x < format.width; ++x) row[x] = levels[x] * 0x010101u;
      }
    } else {
      // The encoder may have handed the frame's buffers on: the bars are drawn anew each time.
      const YuvPlanes planes{frame.data[0], frame.linesize[0], frame.data[1], frame.linesize[1], frame.data[2],
                             frame.linesize[2]};
      fillYuv420WithBlack(format.width, format.height, planes);
      scaler->scale(showLevels.data(), frame.data[0], frame.linesize[0]);
    }
  }

  std::string failure(const char* what) const { return std::string(what) + " " + displayName; }

  /// A video encoder for `codec` at the video's size and frame rate, not opened yet.
  AVCodecContext& newVideoEncoder(const AVCodec* codec) {
    videoEncoder.reset(allocated(avcodec_alloc_context3(codec)));
    AVCodecContext& encoder = *videoEncoder;
    encoder.width = format.width;
    encoder.height = format.height;
    encoder.time_base = AVRational{static_cast<int>(format.frameRate.denominator),
                                   static_cast<int>(format.frameRate.numerator)};
    encoder.framerate = AVRational{static_cast<int>(format.frameRate.numerator),
                                   static_cast<int>(format.frameRate.denominator)};
    return encoder;
  }

  /// BT.601 in studio range, as players take a grey frame's YUV.
  static void tagStudioRange(AVCodecContext& encoder) {
    encoder.color_range = AVCOL_RANGE_MPEG;
    encoder.colorspace = AVCOL_SPC_SMPTE170M;
    encoder.color_primaries = AVCOL_PRI_SMPTE170M;
    encoder.color_trc = AVCOL_TRC_SMPTE170M;
  }

  /// Opens the encoder newVideoEncoder made, with `settings` (consumed), and its stream.
  void openVideoEncoder(const AVCodec* codec, AVDictionary* settings) {
    AVCodecContext& encoder = *videoEncoder;
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    encoder.flags |= AV_CODEC_FLAG_BITEXACT;
    const int opened = avcodec_open2(&encoder, codec, &settings);
    av_dict_free(&settings);
    checked(opened, failure("cannot encode video for"));
    addVideoStream();
  }

  void openVideo() {
    if (format.alpha != nullptr) return openAlphaVideo();
    const AVCodec* codec = findEncoder(format.lossless ? "ffv1" : "libx264");
    AVCodecContext& encoder = newVideoEncoder(codec);
    if (format.lossless) {
      encoder.thread_count = 0;  // as many as the machine has: FFV1's slices do not depend on it
      encoder.pix_fmt = kShowPixelFormat;
      encoder.level = 3;  // FFV1 version 3: sliced, so it encodes on several threads, with a CRC per slice
    } else {
      encoder.thread_count = kH264Threads;
      encoder.pix_fmt = AV_PIX_FMT_YUV420P;
      tagStudioRange(encoder);
      av_opt_set(encoder.priv_data, "preset", kH264Preset, 0);
      av_opt_set_double(encoder.priv_data, "crf", format.crf, 0);
      av_opt_set(encoder.priv_data, "x264-params", kH264Params, 0);
    }
    openVideoEncoder(codec, nullptr);
  }

  /// An encoder from the alpha format's table entry.
  void openAlphaVideo() {
    const AlphaFormat& alpha = *format.alpha;
    const AVCodec* codec = findEncoder(std::string(alpha.videoEncoder).c_str());
    AVCodecContext& encoder = newVideoEncoder(codec);
    encoder.pix_fmt = av_get_pix_fmt(std::string(alpha.pixelFormat).c_str());
    if (alpha.layout != AlphaLayout::Bgra) tagStudioRange(encoder);
    openVideoEncoder(codec, settingsOf(alpha.videoSettings));
  }

  void addVideoStream() {
    AVCodecContext& encoder = *videoEncoder;
    videoStream = allocated(avformat_new_stream(output.get(), nullptr));
    videoStream->time_base = encoder.time_base;
    videoStream->avg_frame_rate = encoder.framerate;
    checked(avcodec_parameters_from_context(videoStream->codecpar, &encoder), failure("cannot encode video for"));

    videoFrame.reset(allocated(av_frame_alloc()));
    videoFrame->format = encoder.pix_fmt;
    videoFrame->width = encoder.width;
    videoFrame->height = encoder.height;
    checked(av_frame_get_buffer(videoFrame.get(), 0), failure("cannot encode video for"));
  }

  void openSound() {
    const AlphaFormat* alpha = format.alpha;
    const AVCodec* codec =
        findEncoder(alpha != nullptr ? std::string(alpha->soundEncoder).c_str() : format.lossless ? "flac" : "aac");
    soundEncoder.reset(allocated(avcodec_alloc_context3(codec)));
    AVCodecContext& encoder = *soundEncoder;
    encoder.sample_fmt = alpha != nullptr ? av_get_sample_fmt(std::string(alpha->soundFormat).c_str())
                         : format.lossless ? AV_SAMPLE_FMT_S16
                                           : AV_SAMPLE_FMT_FLTP;
    soundRate = alpha != nullptr ? alpha->soundRate : kSampleRate;
    encoder.sample_rate = soundRate;
    encoder.time_base = AVRational{1, soundRate};
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // not const: swr_alloc_set_opts2 here takes a plain pointer
    checked(av_channel_layout_copy(&encoder.ch_layout, &stereo), failure("cannot encode sound for"));
    if (alpha != nullptr) {
      encoder.bit_rate = alpha->soundBitRate;
    } else if (!format.lossless) {
      encoder.bit_rate = kAacBitRate;
    }
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    encoder.flags |= AV_CODEC_FLAG_BITEXACT;
    checked(avcodec_open2(&encoder, codec, nullptr), failure("cannot encode sound for"));

    soundStream = allocated(avformat_new_stream(output.get(), nullptr));
    soundStream->time_base = encoder.time_base;
    checked(avcodec_parameters_from_context(soundStream->codecpar, &encoder), failure("cannot encode sound for"));

    SwrContext* converter = nullptr;
    checked(swr_alloc_set_opts2(&converter, &stereo, encoder.sample_fmt, soundRate, &stereo, AV_SAMPLE_FMT_FLT,
                                soundRate, 0, nullptr),
            failure("cannot encode sound for"));
    soundConverter.reset(converter);
    checked(swr_init(soundConverter.get()), failure("cannot encode sound for"));
    if (soundRate != kSampleRate) {
      SwrContext* resampler = nullptr;
      checked(swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, soundRate, &stereo, AV_SAMPLE_FMT_FLT,
                                  kSampleRate, 0, nullptr),
              failure("cannot encode sound for"));
      rateConverter.reset(resampler);
      checked(swr_init(rateConverter.get()), failure("cannot encode sound for"));
    }
    pendingSound.reset(allocated(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, kStereo, encoderFrameSize())));

    soundFrame.reset(allocated(av_frame_alloc()));
    soundFrame->format = encoder.sample_fmt;
    soundFrame->sample_rate = soundRate;
    soundFrame->nb_samples = encoderFrameSize();
    checked(av_channel_layout_copy(&soundFrame->ch_layout, &stereo), failure("cannot encode sound for"));
    checked(av_frame_get_buffer(soundFrame.get(), 0), failure("cannot encode sound for"));
  }

  /// Sound at the analysis rate into pendingSound at the encoder's; null input drains the resampler.
  void queueSound(const float* interleavedStereo, int frames) {
    if (!rateConverter) {
      void* data = const_cast<float*>(interleavedStereo);
      if (av_audio_fifo_write(pendingSound.get(), &data, frames) < frames) throw std::bad_alloc();
      return;
    }
    const int most = swr_get_out_samples(rateConverter.get(), frames);
    resampled.resize(static_cast<std::size_t>(std::max(most, 0)) * kStereo);
    auto* out = reinterpret_cast<std::uint8_t*>(resampled.data());
    const auto* in = reinterpret_cast<const std::uint8_t*>(interleavedStereo);
    const int made = checked(swr_convert(rateConverter.get(), &out, most, interleavedStereo ? &in : nullptr, frames),
                             failure("cannot encode sound for"));
    void* data = resampled.data();
    if (av_audio_fifo_write(pendingSound.get(), &data, made) < made) throw std::bad_alloc();
  }
  std::vector<float> resampled;  //!< scratch: sound at the encoder's rate

  int encoderFrameSize() const { return soundEncoder->frame_size > 0 ? soundEncoder->frame_size : 1024; }

  /// Sends `frame` (null to flush) and writes every packet the encoder has ready.
  void encode(AVCodecContext& encoder, AVStream& stream, AVFrame* frame) {
    checked(avcodec_send_frame(&encoder, frame), failure("cannot encode"));
    for (;;) {
      const int received = avcodec_receive_packet(&encoder, packet.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      checked(received, failure("cannot encode"));
      av_packet_rescale_ts(packet.get(), encoder.time_base, stream.time_base);
      packet->stream_index = stream.index;
      checked(av_interleaved_write_frame(output.get(), packet.get()), failure("cannot write"));
    }
  }

  /// Encodes pending sound in whole encoder frames; with `all`, the short rest as well.
  void encodePendingSound(bool all) {
    const int frameSize = encoderFrameSize();
    while (av_audio_fifo_size(pendingSound.get()) >= (all ? 1 : frameSize)) {
      const int frames = std::min(frameSize, av_audio_fifo_size(pendingSound.get()));
      soundChunk.resize(static_cast<std::size_t>(frames) * kStereo);
      void* chunkData = soundChunk.data();
      av_audio_fifo_read(pendingSound.get(), &chunkData, frames);
      checked(av_frame_make_writable(soundFrame.get()), failure("cannot encode sound for"));
      const auto* input = reinterpret_cast<const std::uint8_t*>(soundChunk.data());
      checked(swr_convert(soundConverter.get(), soundFrame->data, frames, &input, frames),
              failure("cannot encode sound for"));
      soundFrame->nb_samples = frames;
      soundFrame->pts = soundFramesWritten;
      soundFramesWritten += frames;
      encode(*soundEncoder, *soundStream, soundFrame.get());
    }
  }
};

CaptureWriter::CaptureWriter(const std::string& path, const std::string& displayName, const VideoFormat& format)
    : streams_(std::make_unique<Streams>()) {
  Streams& s = *streams_;
  s.displayName = displayName;
  s.format = format;
  const std::string url = fileUrl(path);
  AVFormatContext* output = nullptr;
  checked(avformat_alloc_output_context2(&output, nullptr, containerFor(displayName, format), url.c_str()),
          s.failure("cannot write"));
  s.output.reset(output);
  // No library version or random identifiers in the file: the same capture gives the same bytes.
  s.output->flags |= AVFMT_FLAG_BITEXACT;
  s.packet.reset(allocated(av_packet_alloc()));
  s.openVideo();
  s.openSound();
  s.openScaler();
  s.openColourConverter();

  checked(avio_open(&s.output->pb, url.c_str(), AVIO_FLAG_WRITE), s.failure("cannot write"));
  AVDictionary* options = nullptr;
  if (std::strcmp(s.output->oformat->name, "mp4") == 0) {
    // A shared MP4 starts playing before it has fully arrived when its index comes first.
    // A device cannot be read back to move the index: there every fragment carries its own.
    av_dict_set(&options, "movflags", format.intoDevice ? "+frag_keyframe+empty_moov" : "+faststart", 0);
  }
  const int written = avformat_write_header(s.output.get(), &options);
  av_dict_free(&options);
  checked(written, s.failure("cannot write"));
}

CaptureWriter::~CaptureWriter() = default;

void CaptureWriter::writeFrame(std::span<const std::uint32_t> pixels, std::span<const std::uint32_t> backdrop) {
  Streams& s = *streams_;
  AVFrame& frame = *s.videoFrame;
  checked(av_frame_make_writable(&frame), s.failure("cannot encode video for"));
  if (s.layered()) {
    s.writeLayered(pixels, backdrop, frame);
  } else if (s.scaled()) {
    s.writeScaled(pixels, frame);
  } else if (s.format.lossless) {
    const std::size_t rowBytes = static_cast<std::size_t>(s.format.width) * sizeof(std::uint32_t);
    for (int y = 0; y < s.format.height; ++y) {
      std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
                  pixels.data() + static_cast<std::ptrdiff_t>(y) * s.format.width, rowBytes);
    }
  } else {
    greyFrameToYuv420(pixels, s.format.width, s.format.height,
                      YuvPlanes{frame.data[0], frame.linesize[0], frame.data[1], frame.linesize[1], frame.data[2],
                                frame.linesize[2]});
  }
  frame.pts = s.framesWritten++;
  s.encode(*s.videoEncoder, *s.videoStream, &frame);
}

void CaptureWriter::writeSound(std::span<const float> interleavedStereo) {
  Streams& s = *streams_;
  // Beyond full scale the encoders part: FLAC's 16 bits clip, AAC carries a float WAV's 8.0
  // through to a decoder. Clipped before either, every output has the same sound; a float
  // file's NaN is silence.
  s.clippedSound.resize(interleavedStereo.size());
  std::transform(interleavedStereo.begin(), interleavedStereo.end(), s.clippedSound.begin(),
                 [](float sample) { return std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f); });
  s.queueSound(s.clippedSound.data(), static_cast<int>(interleavedStereo.size() / kStereo));
  s.encodePendingSound(false);
}

void CaptureWriter::addChapters(std::span<const Chapter> chapters) {
  AVFormatContext& output = *streams_->output;
  for (const Chapter& chapter : chapters) {
    // Made as FFmpeg's own ffmpeg tool makes them, so that the context frees them with itself.
    auto** grown =
        static_cast<AVChapter**>(av_realloc_array(output.chapters, output.nb_chapters + 1, sizeof(AVChapter*)));
    if (grown == nullptr) throw std::bad_alloc();
    output.chapters = grown;
    auto* added = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (added == nullptr) throw std::bad_alloc();
    output.chapters[output.nb_chapters++] = added;
    added->id = output.nb_chapters;
    added->time_base = AVRational{1, kSampleRate};
    added->start = chapter.start;
    added->end = chapter.end;
    checked(av_dict_set(&added->metadata, "title", chapter.title.c_str(), 0), streams_->failure("cannot write"));
  }
}

void CaptureWriter::finish() {
  Streams& s = *streams_;
  if (s.rateConverter) s.queueSound(nullptr, 0);
  s.encodePendingSound(true);
  s.encode(*s.soundEncoder, *s.soundStream, nullptr);
  s.encode(*s.videoEncoder, *s.videoStream, nullptr);
  checked(av_write_trailer(s.output.get()), s.failure("cannot write"));
  checked(avio_closep(&s.output->pb), s.failure("cannot write"));
}

}  // namespace morvek
