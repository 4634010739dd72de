#include "capture/MusicDecoder.h"

#include <algorithm>
#include <optional>
#include <span>

extern "C" {
#include <libavutil/opt.h>
}

#include "files/PlayableMusic.h"
#include "files/QuotedName.h"
#include "files/WaveHeader.h"
#include "capture/FfmpegHandles.h"
#include "effect/FrequencyBins.h"
#include "files/FileHead.h"
#include "files/MusicFileCheck.h"

namespace morvek {

namespace {

constexpr int kStereo = 2;

/// What FFmpeg may read of a file before its first sound, so that a gigabyte of junk is
/// refused after a few MiB and not after the whole of it. The header first: cover pictures in
/// tags reach a few MiB, a header larger than this is no music's. Then past the header, the
/// stream analysis (5 MB at FFmpeg's default probe size) and then as far as the show's trial
/// looks for the start of the sound.
constexpr std::int64_t kLargestHeaderBytes = 64 << 20;
constexpr std::int64_t kSoundSearchPastHeaderBytes = 5'000'000 + static_cast<std::int64_t>(kSoundSearchBytes);

}  // namespace

/// The decoder, the resampler to stereo float at kSampleRate, and what it has produced
/// that has not been read yet.
class MusicFile::Reader {
 public:
  explicit Reader(const std::string& path) : path_(quotedName(path)) {
    // The show's trial, before FFmpeg sees the file: a pipe or a device is not opened at all,
    // and zeros where a header or the first frames would be are no music.
    if (const std::optional<MusicStatus> refusal = refusalBeforeOpening(path)) {
      throw CaptureError("cannot play " + path_ + ": " + refusal->reason);
    }
    if (headIsAllZeros(path, kSoundSearchBytes)) throw noSound();
    AVFormatContext* opened = allocated(avformat_alloc_context());
    opened->interrupt_callback = AVIOInterruptCB{&Reader::searchedTooFar, this};
    searched_ = opened;
    searchLimit_ = kLargestHeaderBytes;
    const std::string url = fileUrl(path);
    // On failure FFmpeg frees the context it was handed.
    if (const int opening = avformat_open_input(&opened, url.c_str(), nullptr, nullptr); opening < 0) {
      searched_ = nullptr;
      if (searchGivenUp_) throw noSound();
      // A file that is there but is no sound FFmpeg knows gives a vague code; say what it means.
      const bool unreadable = opening == AVERROR(ENOENT) || opening == AVERROR(EACCES) || opening == AVERROR(EISDIR);
      // FFmpeg's WAV reader refuses a header's 4 GHz or rate 0 before the stream could be judged.
      if (!unreadable) {
        if (const auto refusal = waveHeaderRefusal(readFileHead(path, kWaveHeaderBytes))) {
          throw CaptureError("cannot play " + path_ + ": " + refusal->reason);
        }
      }
      throw CaptureError(unreadable ? "cannot open " + path_ + ": " + ffmpegErrorText(opening)
                                    : "cannot decode " + path_ + ": it is not a sound file (" +
                                          ffmpegErrorText(opening) + ")");
    }
    input_.reset(opened);
    searchLimit_ = bytesRead() + kSoundSearchPastHeaderBytes;
    const int analysed = avformat_find_stream_info(input_.get(), nullptr);
    if (searchGivenUp_) throw noSound();
    checked(analysed, "cannot read " + path_);

    const AVCodec* codec = nullptr;
    streamIndex_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex_ < 0 || codec == nullptr) throw CaptureError(path_ + " holds no sound that can be decoded");
    const AVCodecParameters& stream = *input_->streams[streamIndex_]->codecpar;
    // Before the decoder opens: a header's 65535 channels or 1 Hz would make it fail vaguely, or
    // make the resampler's output outgrow the music's real length.
    refuseShape(stream.sample_rate, stream.ch_layout.nb_channels);
    decoder_.reset(allocated(avcodec_alloc_context3(codec)));
    checked(avcodec_parameters_to_context(decoder_.get(), input_->streams[streamIndex_]->codecpar),
            "cannot decode " + path_);
    checked(avcodec_open2(decoder_.get(), codec, nullptr), "cannot decode " + path_);
    // A little is decoded now, so that a file with no sound in it fails here and not midway.
    while (samples_.empty() && !ended_) decodeNextPacket();
    // The sound is found: from here on the file is read to its end, however long.
    searched_ = nullptr;
  }

  ~Reader() { av_channel_layout_uninit(&inputLayout_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::size_t read(std::span<float> stereo) {
    // What was read before goes; what is left is less than a packet's worth.
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(readUpTo_));
    readUpTo_ = 0;
    while (samples_.size() < stereo.size() && !ended_) decodeNextPacket();
    const std::size_t taken = std::min(samples_.size(), stereo.size() / kStereo * kStereo);
    std::copy_n(samples_.begin(), taken, stereo.begin());
    readUpTo_ = taken;
    return taken / kStereo;
  }

  double expectedSeconds() const {
    const double decoded = static_cast<double>(producedSamples_) / kSampleRate;
    if (ended_) return decoded;
    const double announced = input_->duration > 0 ? static_cast<double>(input_->duration) / AV_TIME_BASE : 0.0;
    // Where the last packet sat, not where the reading is: the demuxer reads ahead, a small file whole.
    const std::int64_t size = input_->pb != nullptr ? avio_size(input_->pb) : -1;
    const std::int64_t at = lastSoundByte_;
    if (decoded < MusicFile::kLearningSeconds || firstSoundByte_ < 0 || size <= at || at <= firstSoundByte_) {
      return std::max(decoded, announced);
    }
    const double share = static_cast<double>(at - firstSoundByte_) / static_cast<double>(size - firstSoundByte_);
    return std::max(decoded, decoded / share);
  }

 private:
  CaptureError noSound() const { return CaptureError(path_ + " holds no sound that can be decoded"); }

  std::int64_t bytesRead() const { return searched_ != nullptr && searched_->pb != nullptr ? searched_->pb->bytes_read : 0; }

  /// FFmpeg's interrupt callback, asked before each read: whether the search for the first
  /// sound has read more than it may.
  static int searchedTooFar(void* self) {
    auto& reader = *static_cast<Reader*>(self);
    if (reader.searched_ == nullptr || reader.bytesRead() <= reader.searchLimit_) return 0;
    reader.searchGivenUp_ = true;
    return 1;
  }

  void decodeNextPacket() {
    if (av_read_frame(input_.get(), packet_.get()) >= 0) {
      if (packet_->stream_index == streamIndex_) {
        const std::int64_t position = packet_->pos;
        const std::int64_t end = position >= 0 ? position + packet_->size : -1;
        // A damaged packet is skipped; what decodes around it still plays.
        if (avcodec_send_packet(decoder_.get(), packet_.get()) >= 0) receiveFrames();
        // Junk can pass for packets that give no sound: the sound starts with the first that does.
        if (firstSoundByte_ < 0 && producedSamples_ > 0) firstSoundByte_ = position;
        lastSoundByte_ = end;
      }
      av_packet_unref(packet_.get());
      return;
    }
    avcodec_send_packet(decoder_.get(), nullptr);
    receiveFrames();
    convert(nullptr, 0);  // what the resampler still holds
    ended_ = true;
    if (producedSamples_ == 0) throw noSound();
  }

  void refuseShape(std::int64_t sampleRate, std::int64_t channels) const {
    if (sampleRate <= 0 || channels <= 0) return;  // a stream that does not say is judged by its frames
    if (const MusicStatus shape = judgeStreamShape(sampleRate, channels); !shape.playable) {
      throw CaptureError("cannot play " + path_ + ": " + shape.reason);
    }
  }

  void receiveFrames() {
    Frame frame(allocated(av_frame_alloc()));
    while (avcodec_receive_frame(decoder_.get(), frame.get()) >= 0) {
      followInputOf(*frame);
      convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame.get());
    }
  }

  /// Sets the resampler up for the rate, layout and sample format of `frame`, anew
  /// whenever they change: files joined with cat may change all three mid-stream.
  void followInputOf(AVFrame& frame) {
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      const int channels = frame.ch_layout.nb_channels;
      av_channel_layout_uninit(&frame.ch_layout);
      av_channel_layout_default(&frame.ch_layout, channels);
    }
    if (resampler_ && frame.sample_rate == inputRate_ && frame.format == inputFormat_ &&
        av_channel_layout_compare(&frame.ch_layout, &inputLayout_) == 0) {
      return;
    }
    // A chained part may carry the rate a damaged header gave it.
    refuseShape(frame.sample_rate, frame.ch_layout.nb_channels);
    if (resampler_) convert(nullptr, 0);  // the old resampler's tail belongs to the sound before the change

    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // not const: swr_alloc_set_opts2 here takes a plain pointer
    checked(swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, kSampleRate, &frame.ch_layout,
                                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr),
            "cannot resample " + path_);
    resampler_.reset(resampler);
    // The downmix of 5.1 adds the centre and the surrounds into each side: scaled so that
    // channels at full scale stay within it. Mono and stereo are untouched by this.
    checked(av_opt_set_double(resampler_.get(), "rematrix_maxval", 1.0, 0), "cannot resample " + path_);
    checked(swr_init(resampler_.get()), "cannot resample " + path_);
    inputRate_ = frame.sample_rate;
    inputFormat_ = frame.format;
    av_channel_layout_uninit(&inputLayout_);
    checked(av_channel_layout_copy(&inputLayout_, &frame.ch_layout), "cannot resample " + path_);
  }

  void convert(const std::uint8_t** input, int inputFrames) {
    if (!resampler_) return;  // nothing decoded yet
    const int room = swr_get_out_samples(resampler_.get(), inputFrames);
    if (room <= 0) return;
    const std::size_t start = samples_.size();
    samples_.resize(start + static_cast<std::size_t>(room) * kStereo);
    auto* output = reinterpret_cast<std::uint8_t*>(samples_.data() + start);
    const int produced = checked(swr_convert(resampler_.get(), &output, room, input, inputFrames),
                                 "cannot resample " + path_);
    samples_.resize(start + static_cast<std::size_t>(produced) * kStereo);
    producedSamples_ += produced;
  }

  std::string path_;  //!< as messages show it
  AVFormatContext* searched_ = nullptr;  //!< the input while its first sound is looked for, then null
  std::int64_t searchLimit_ = 0;         //!< bytes it may read until the next stage of the search
  bool searchGivenUp_ = false;           //!< the callback stopped the search
  InputFormat input_;
  Packet packet_{allocated(av_packet_alloc())};
  int streamIndex_ = -1;
  CodecContext decoder_;
  Resampler resampler_;        //!< set up from the first decoded frame
  int inputRate_ = 0;          //!< what resampler_ was set up for
  int inputFormat_ = -1;
  AVChannelLayout inputLayout_{};
  std::vector<float> samples_;  //!< interleaved stereo at kSampleRate, decoded and not all read
  std::size_t readUpTo_ = 0;    //!< samples_ before this have been read
  bool ended_ = false;          //!< the file has been read and the decoder and resampler emptied
  std::int64_t producedSamples_ = 0;  //!< stereo frames, in truth
  std::int64_t firstSoundByte_ = -1;  //!< where the first packet that gave sound sits: before it are tags or junk
  std::int64_t lastSoundByte_ = -1;   //!< the end of the last packet of sound read
};

MusicFile::MusicFile(std::string path) : path_(std::move(path)), reader_(std::make_unique<Reader>(path_)) {}

MusicFile::~MusicFile() = default;

std::size_t MusicFile::read(std::span<float> stereo) { return reader_->read(stereo); }

void MusicFile::rewind() {
  reader_.reset();
  reader_ = std::make_unique<Reader>(path_);
}

double MusicFile::expectedSeconds() const { return reader_->expectedSeconds(); }


std::vector<float> decodeMusic(const std::string& path, std::int64_t maxFrames) {
  MusicFile file(path);
  std::vector<float> samples;
  constexpr std::size_t kPieceFrames = 1 << 14;
  while (static_cast<std::int64_t>(samples.size() / kStereo) < maxFrames) {
    const std::size_t held = samples.size();
    const auto wanted = std::min<std::int64_t>(kPieceFrames, maxFrames - static_cast<std::int64_t>(held / kStereo));
    samples.resize(held + static_cast<std::size_t>(wanted) * kStereo);
    const std::size_t read = file.read(std::span(samples).subspan(held));
    samples.resize(held + read * kStereo);
    if (read == 0) break;
  }
  return samples;
}

}  // namespace morvek
