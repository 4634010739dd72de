/// @file SegmentedWriter.h
/// @brief The video file made in segments (--segments): its container, with the encoded sound and the segments'
/// video packets written in one order that depends on the packets alone, so that the file made on one machine and
/// the one joined from parts are the same bytes.
#pragma once

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/ChapterList.h"
#include "capture/FfmpegHandles.h"
#include "capture/PacketFile.h"
#include "capture/VideoCodecs.h"

namespace morvek {

/// The sound, encoded once and in order: an encoder started afresh at every segment would click at each join.
class SoundEncoder {
 public:
  SoundEncoder(const VideoFormat& format, const std::string& displayName);
  ~SoundEncoder();
  SoundEncoder(const SoundEncoder&) = delete;
  SoundEncoder& operator=(const SoundEncoder&) = delete;

  /// Interleaved stereo float at kSampleRate; it is queued until the encoder takes it, so long
  /// stretches of sound come best in pieces.
  void write(std::span<const float> interleavedStereo);

  /// Encodes the short rest and flushes the encoder: nothing may be written after it.
  void finish();

  /// The packets encoded so far and not yet taken, in order, at 1 / kSampleRate.
  std::deque<Packet>& packets() { return packets_; }

  /// The time of the last packet encoded so far, in sound frames; none yet: the lowest number.
  std::int64_t lastPacketTime() const { return lastPacketTime_; }

 private:
  struct Encoder;
  /// Encodes pending sound in whole encoder frames; with `all`, the short rest as well.
  void encodePending(bool all);
  /// Sends `frame` (null to flush) and keeps every packet the encoder has ready.
  void send(AVFrame* frame);

  std::unique_ptr<Encoder> encoder_;
  std::deque<Packet> packets_;
  std::int64_t lastPacketTime_;
};

/// Writes to the file `path`, taken as a file name whatever it holds (a colon too). For
/// a file the container is chosen by the format, not by the name.
/// Every failure throws CaptureError naming `displayName`.
///
/// The packets come segment by segment: first the segment's sound (the sound packets
/// before the next segment's first frame), then its video. Each video packet is written
/// after the sound packets queued up to its decoding time: the order of writing depends on
/// the packets alone, whoever encoded them and wherever.
class SegmentedWriter {
 public:
  SegmentedWriter(const std::string& path, const std::string& displayName, const VideoFormat& format);
  ~SegmentedWriter();
  SegmentedWriter(const SegmentedWriter&) = delete;
  SegmentedWriter& operator=(const SegmentedWriter&) = delete;

  /// A sound packet at 1 / kSampleRate, queued until the video reaches it.
  void writeSound(const AVPacket& packet);

  /// A video packet at the frame rate's time base, after the sound up to its time.
  void writeVideo(const AVPacket& packet);

  /// One segment, whoever encoded it: its sound packets, then its `videoPackets` video packets
  /// read from `video` where it stands.
  void writeSegment(const std::deque<Packet>& sound, RecordStream& video, std::int64_t videoPackets);

  /// Marks these chapters in the file, titled, at their times in sound frames. Before
  /// finish(); a file (not a device) takes them in MP4 and Matroska alike.
  void addChapters(std::span<const Chapter> chapters);

  /// Writes the sound still queued and completes the file. Nothing may be written after it.
  void finish();

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

}  // namespace morvek
