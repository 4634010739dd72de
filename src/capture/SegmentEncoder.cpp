#include "capture/SegmentEncoder.h"

#include <cstring>
#include <optional>
#include <vector>

#include "capture/GreyToYuv.h"
#include "frames/ShowScaler.h"

namespace morvek {

struct SegmentEncoder::Pictures {
  VideoFormat format;
  const VideoCodec* codec = nullptr;
  std::string displayName;
  bool globalHeader = false;
  PlannedFramePainter painter;
  Frame picture;
  Packet packet;
  std::optional<ShowScaler> scaler;        //!< only when the video is not the show's size
  std::vector<std::uint8_t> showLevels;    //!< scratch: the show's frame, one byte a pixel
  std::vector<std::uint8_t> scaledLevels;  //!< Bgr0: the frame's grey levels, bars black once and for all

  Pictures(const VideoFormat& videoFormat, const FrameSettings& frames, const PictureBuffer& showPicture,
           std::string name)
      : format(videoFormat),
        codec(&videoCodecFor(videoFormat)),
        displayName(std::move(name)),
        globalHeader(wantsGlobalHeader(containerFor(displayName, videoFormat))),
        painter(frames, showPicture) {
    const FrameSize video{format.width, format.height};
    const FrameSize show = showFrameFor(video, format.fill);
    if (video != show) {
      scaler.emplace(video, format.fill);
      showLevels.resize(static_cast<std::size_t>(show.width) * show.height);
      if (codec->layout == PictureLayout::Bgr0) {
        scaledLevels.assign(static_cast<std::size_t>(format.width) * format.height, 0);
      }
    }
    picture.reset(allocated(av_frame_alloc()));
    picture->format = codec->pixelFormat;
    picture->width = format.width;
    picture->height = format.height;
    checked(av_frame_get_buffer(picture.get(), 0), "cannot encode video for " + displayName);
    packet.reset(allocated(av_packet_alloc()));
  }

  YuvPlanes planes() const {
    return YuvPlanes{picture->data[0], picture->linesize[0], picture->data[1],
                     picture->linesize[1], picture->data[2], picture->linesize[2]};
  }

  /// The show's frame laid into `picture`, scaled with its bars when the sizes differ.
  void lay(std::span<const std::uint32_t> pixels) {
    AVFrame& frame = *picture;
    const bool bgr = codec->layout == PictureLayout::Bgr0;
    if (scaler) {
      greyLevelsOf(pixels, showLevels, !bgr);
      if (bgr) {
        scaler->scale(showLevels.data(), scaledLevels.data(), format.width);
        for (int y = 0; y < format.height; ++y) {
          const std::uint8_t* levels = scaledLevels.data() + static_cast<std::ptrdiff_t>(y) * format.width;
          auto* row = reinterpret_cast<std::uint32_t*>(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0]);
          for (int x = 0; x < format.width; ++x) row[x] = levels[x] * 0x010101u;
        }
      } else {
        // The encoder may have handed the frame's buffers on: the bars are drawn anew each time.
        fillYuv420WithBlack(format.width, format.height, planes());
        scaler->scale(showLevels.data(), frame.data[0], frame.linesize[0]);
      }
    } else if (bgr) {
      const std::size_t rowBytes = static_cast<std::size_t>(format.width) * sizeof(std::uint32_t);
      for (int y = 0; y < format.height; ++y) {
        std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
                    pixels.data() + static_cast<std::ptrdiff_t>(y) * format.width, rowBytes);
      }
    } else {
      greyFrameToYuv420(pixels, format.width, format.height, planes());
    }
  }

  /// Sends `frame` (null to flush) and writes every packet the encoder has ready; returns how many.
  std::int64_t send(AVCodecContext& encoder, AVFrame* frame, RecordStream& packets) {
    checked(avcodec_send_frame(&encoder, frame), "cannot encode " + displayName);
    std::int64_t written = 0;
    for (;;) {
      const int received = avcodec_receive_packet(&encoder, packet.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return written;
      checked(received, "cannot encode " + displayName);
      packets.writePacket(*packet);
      av_packet_unref(packet.get());
      ++written;
    }
  }
};

SegmentEncoder::SegmentEncoder(const VideoFormat& format, const FrameSettings& frames, const PictureBuffer& picture,
                               std::string displayName)
    : pictures_(std::make_unique<Pictures>(format, frames, picture, std::move(displayName))) {}

SegmentEncoder::~SegmentEncoder() = default;

std::int64_t SegmentEncoder::encode(std::span<const PlannedFrame> frames, RecordStream& packets,
                                    std::atomic<std::int64_t>& framesDone) {
  Pictures& p = *pictures_;
  const CodecContext encoder = openVideoEncoder(p.format, p.globalHeader, p.displayName);
  std::int64_t written = 0;
  for (const PlannedFrame& frame : frames) {
    checked(av_frame_make_writable(p.picture.get()), "cannot encode video for " + p.displayName);
    p.lay(p.painter.paint(frame));
    // A fresh encoder opens on a key frame: the segment is whole without the one before it.
    p.picture->pts = frame.index;
    written += p.send(*encoder, p.picture.get(), packets);
    framesDone.fetch_add(1, std::memory_order_relaxed);
  }
  written += p.send(*encoder, nullptr, packets);
  return written;
}

}  // namespace morvek
