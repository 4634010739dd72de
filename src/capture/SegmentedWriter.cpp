/*
 * Turns float sound into encoded packets and merges them with video packets that are already
 * encoded into one output. SoundEncoder collects samples in a FIFO, converts them one encoder
 * frame at a time and gathers the resulting packets for the caller to take. SegmentedWriter holds
 * sound packets in a queue and lets each video packet release those due by its decoding time. Both
 * classes hold data back between calls, so each needs its finish() as the last step; their
 * destructors write nothing out.
 */
#include "capture/SegmentedWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/mathematics.h>
}

#include "capture/OutputContainer.h"
#include "effect/FrequencyBins.h"

namespace morvek {

namespace {

constexpr int kStereo = 2;
constexpr AVRational kSoundTimeBase{1, kSampleRate};

// The inverse of the frame rate, so that frame n has time n: at 30000/1001 frames a second one
// tick lasts 1001/30000 s.
AVRational videoTimeBase(const VideoFormat& format) {
  return AVRational{static_cast<int>(format.frameRate.denominator), static_cast<int>(format.frameRate.numerator)};
}

}  // namespace

struct SoundEncoder::Encoder {
  std::string displayName;
  CodecContext context;
  Frame frame;
  Packet packet;
  Resampler converter;             //!< interleaved float to the encoder's sample format
  AudioFifo pending;               //!< sound not yet a whole encoder frame
  std::vector<float> chunk;        //!< scratch: one encoder frame taken from pending
  std::vector<float> clipped;      //!< scratch: write's samples within full scale
  std::int64_t framesEncoded = 0;

  std::string failure() const { return "cannot encode sound for " + displayName; }
  // An encoder that takes frames of any length reports a size of 0; its sound is then cut into
  // pieces of 1024.
  int frameSize() const { return context->frame_size > 0 ? context->frame_size : 1024; }
};

// The encoder is opened first because the converter, the FIFO and the frame all take their sample
// format or size from it.
SoundEncoder::SoundEncoder(const VideoFormat& format, const std::string& displayName)
    : encoder_(std::make_unique<Encoder>()), lastPacketTime_(std::numeric_limits<std::int64_t>::min()) {
  Encoder& e = *encoder_;
  e.displayName = displayName;
  e.context = openSoundEncoder(format, wantsGlobalHeader(containerFor(displayName, format)), displayName);
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // not const: swr_alloc_set_opts2 here takes a plain pointer
  SwrContext* converter = nullptr;
  checked(swr_alloc_set_opts2(&converter, &stereo, e.context->sample_fmt, kSampleRate, &stereo, AV_SAMPLE_FMT_FLT,
                              kSampleRate, 0, nullptr),
          e.failure());
  e.converter.reset(converter);
  checked(swr_init(e.converter.get()), e.failure());
  // The size given here is only a start: av_audio_fifo_write enlarges the FIFO when a longer
  // stretch of sound arrives.
  e.pending.reset(allocated(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, kStereo, e.frameSize())));
  e.frame.reset(allocated(av_frame_alloc()));
  e.frame->format = e.context->sample_fmt;
  e.frame->sample_rate = kSampleRate;
  // Format, layout and length must be set before av_frame_get_buffer, which works out the buffer's
  // size from them.
  e.frame->nb_samples = e.frameSize();
  checked(av_channel_layout_copy(&e.frame->ch_layout, &stereo), e.failure());
  checked(av_frame_get_buffer(e.frame.get(), 0), e.failure());
  e.packet.reset(allocated(av_packet_alloc()));
}

SoundEncoder::~SoundEncoder() = default;

void SoundEncoder::write(std::span<const float> interleavedStereo) {
  Encoder& e = *encoder_;
  // Beyond full scale the encoders part: FLAC's 16 bits clip, AAC carries a float WAV's 8.0
  // through to a decoder. Clipped before either, every output has the same sound; a float
  // file's NaN is silence.
  e.clipped.resize(interleavedStereo.size());
  // NaN needs its own test, since every comparison with it is false and std::clamp would hand it
  // through.
  std::transform(interleavedStereo.begin(), interleavedStereo.end(), e.clipped.begin(),
                 [](float sample) { return std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f); });
  void* data = e.clipped.data();
  // The FIFO counts samples per channel: 960 interleaved floats are 480 frames.
  const int frames = static_cast<int>(interleavedStereo.size() / kStereo);
  if (av_audio_fifo_write(e.pending.get(), &data, frames) < frames) throw std::bad_alloc();
  encodePending(false);
}

// The order matters: a null frame puts the encoder into draining, after which it accepts no more
// sound, so the short rest has to go in before it.
void SoundEncoder::finish() {
  encodePending(true);
  send(nullptr);
}

void SoundEncoder::encodePending(bool all) {
  Encoder& e = *encoder_;
  const int frameSize = e.frameSize();
  // With a frame size of 1024 and 2500 frames pending, two whole frames are encoded and 452 stay
  // for the next write; with `all` a third frame takes those 452.
  while (av_audio_fifo_size(e.pending.get()) >= (all ? 1 : frameSize)) {
    const int frames = std::min(frameSize, av_audio_fifo_size(e.pending.get()));
    e.chunk.resize(static_cast<std::size_t>(frames) * kStereo);
    void* chunkData = e.chunk.data();
    av_audio_fifo_read(e.pending.get(), &chunkData, frames);
    // The encoder may still hold a reference to the samples sent last time; this gives the frame a
    // buffer of its own before they are overwritten.
    checked(av_frame_make_writable(e.frame.get()), e.failure());
    const auto* input = reinterpret_cast<const std::uint8_t*>(e.chunk.data());
    // The rate is the same on both sides, so only the sample format changes and no frames stay
    // behind in the converter.
    checked(swr_convert(e.converter.get(), e.frame->data, frames, &input, frames), e.failure());
    e.frame->nb_samples = frames;
    // Times count sound frames, so they run on without gaps across calls: 0, 1024, 2048 for whole
    // frames of 1024.
    e.frame->pts = e.framesEncoded;
    e.framesEncoded += frames;
    send(e.frame.get());
  }
}

void SoundEncoder::send(AVFrame* frame) {
  Encoder& e = *encoder_;
  checked(avcodec_send_frame(e.context.get(), frame), e.failure());
  for (;;) {
    const int received = avcodec_receive_packet(e.context.get(), e.packet.get());
    // Both are normal ends: EAGAIN means the encoder wants more sound, EOF that draining is
    // complete. Reading up to here each time leaves the encoder ready for the next frame.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    checked(received, e.failure());
    // Read before the move below, which leaves e.packet blank.
    lastPacketTime_ = e.packet->pts;
    packets_.emplace_back(allocated(av_packet_alloc()));
    av_packet_move_ref(packets_.back().get(), e.packet.get());
  }
}

struct SegmentedWriter::Streams {
  std::string displayName;
  VideoFormat format;
  OutputFormat output;
  AVStream* videoStream = nullptr;  //!< owned by output
  AVStream* soundStream = nullptr;  //!< owned by output
  AVRational videoTimeBase{};
  std::deque<Packet> queuedSound;
  Packet packet;

  std::string failure(const char* what) const { return std::string(what) + " " + displayName; }

  /// A stream with the parameters of an encoder opened as the segments' and the sound's are.
  AVStream* addStream(const CodecContext& encoder, const char* what) {
    AVStream* stream = allocated(avformat_new_stream(output.get(), nullptr));
    // Only a wish: the muxer may choose another time base when the header is written, which is why
    // write() rescales to the stream's own.
    stream->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) stream->avg_frame_rate = encoder->framerate;
    checked(avcodec_parameters_from_context(stream->codecpar, encoder.get()), failure(what));
    return stream;
  }

  // Works on a second reference, so the caller's packet keeps its times;
  // av_interleaved_write_frame takes that reference over and leaves `packet` blank for the next
  // call.
  void write(const AVPacket& source, AVRational timeBase, AVStream& stream) {
    checked(av_packet_ref(packet.get(), &source), failure("cannot write"));
    av_packet_rescale_ts(packet.get(), timeBase, stream.time_base);
    packet->stream_index = stream.index;
    checked(av_interleaved_write_frame(output.get(), packet.get()), failure("cannot write"));
  }
};

SegmentedWriter::SegmentedWriter(const std::string& path, const std::string& displayName, const VideoFormat& format)
    : streams_(std::make_unique<Streams>()) {
  Streams& s = *streams_;
  s.displayName = displayName;
  s.format = format;
  s.videoTimeBase = videoTimeBase(format);
  s.output = newOutputContainer(path, containerFor(displayName, format), s.failure("cannot write"));
  s.packet.reset(allocated(av_packet_alloc()));
  // Read from the container just made, and needed before either encoder is opened. Those two
  // encoders serve only to fill in the streams' parameters and are gone once addStream returns.
  const bool globalHeader = (s.output->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  // The encoders' parameters are those of every segment's encoder: the settings are fixed.
  s.videoStream = s.addStream(openVideoEncoder(format, globalHeader, displayName), "cannot encode video for");
  s.soundStream = s.addStream(openSoundEncoder(format, globalHeader, displayName), "cannot encode sound for");

  startOutputFile(*s.output, path, format.intoDevice, s.failure("cannot write"));
}

SegmentedWriter::~SegmentedWriter() = default;

void SegmentedWriter::writeSound(const AVPacket& packet) {
  Streams& s = *streams_;
  s.queuedSound.emplace_back(allocated(av_packet_clone(&packet)));
}

void SegmentedWriter::writeVideo(const AVPacket& packet) {
  Streams& s = *streams_;
  // The two times are compared across their time bases, and a tie goes to the sound: at 60 frames
  // a second a video packet with dts 30 releases sound up to and including 0.5 s.
  while (!s.queuedSound.empty() &&
         av_compare_ts(s.queuedSound.front()->pts, kSoundTimeBase, packet.dts, s.videoTimeBase) <= 0) {
    s.write(*s.queuedSound.front(), kSoundTimeBase, *s.soundStream);
    s.queuedSound.pop_front();
  }
  s.write(packet, s.videoTimeBase, *s.videoStream);
}

// All the sound is queued first because writeVideo can only release what is already there; a sound
// packet queued later would land behind video it should precede.
void SegmentedWriter::writeSegment(const std::deque<Packet>& sound, RecordStream& video, std::int64_t videoPackets) {
  for (const Packet& packet : sound) writeSound(*packet);
  const Packet packet(allocated(av_packet_alloc()));
  for (std::int64_t i = 0; i < videoPackets; ++i) {
    video.readPacket(*packet);
    writeVideo(*packet);
  }
}

void SegmentedWriter::addChapters(std::span<const Chapter> chapters) {
  addOutputChapters(*streams_->output, chapters, streams_->failure("cannot write"));
}

void SegmentedWriter::finish() {
  Streams& s = *streams_;
  // What remains is sound later than the last video packet's decoding time, which no video packet
  // released.
  for (; !s.queuedSound.empty(); s.queuedSound.pop_front()) {
    s.write(*s.queuedSound.front(), kSoundTimeBase, *s.soundStream);
  }
  finishOutputFile(*s.output, s.failure("cannot write"));
}

}  // namespace morvek
