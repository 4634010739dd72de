/// @file PartFile.h
/// @brief A part of a capture made on one of many machines: whole segments with their sound, and what the join needs to
/// check that the parts belong together and to make the one-machine file from them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "capture/CaptureOptions.h"
#include "capture/ChapterList.h"
#include "capture/FfmpegHandles.h"
#include "capture/PacketFile.h"
#include "capture/SegmentPool.h"
#include "capture/VideoCodecs.h"

namespace morvek {

/// What a part file says of itself, written at its end.
struct PartSummary {
  /// The command's identity: its settings, the sound of the whole video and its chapters. Parts
  /// with the same one make the same video together.
  std::string fingerprint;
  PartNumber part;
  VideoFormat format;  //!< intoDevice is the join's own
  std::int64_t segmentCount = 0;
  bool chaptersInVideo = false;
  std::vector<Chapter> chapters;
  std::int64_t soundFrames = 0;  //!< the video's sound, for the chapters' text
  struct Segment {
    std::int64_t index = 0;
    std::int64_t offset = 0;  //!< in the file: its sound packets, then its video packets
    std::int64_t soundPackets = 0;
    std::int64_t videoPackets = 0;
  };
  std::vector<Segment> segments;  //!< the part's own, ascending
};

/// Writes a part file at `path` (the temporary file of the part, renamed once complete).
class PartWriter {
 public:
  PartWriter(const std::string& path, const std::string& displayName);

  /// Segment `index` of the video: its sound packets (at 1 / kSampleRate) and its video.
  void addSegment(std::int64_t index, const std::deque<Packet>& sound, EncodedSegment& video);

  /// The summary, with the segments added; completes the file.
  void finish(PartSummary summary);

 private:
  RecordStream file_;
  std::vector<PartSummary::Segment> segments_;
};

/// Reads the summary of the part file open as `file`. Throws CaptureError "NAME is not a part of
/// a morvek-capture" for anything else.
PartSummary readPartSummary(RecordStream& file);

/// A fingerprint: FNV-1a over everything added, as 16 hexadecimal digits.
class Fingerprint {
 public:
  void add(const void* data, std::size_t size);
  void add(std::int64_t number);
  void add(const std::string& text);
  std::string text() const;

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace morvek
