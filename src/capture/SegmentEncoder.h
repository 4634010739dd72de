/// @file SegmentEncoder.h
/// @brief One segment of the video: its planned frames painted, laid into the encoder's pictures and encoded by an
/// encoder of its own, starting from a key frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "capture/PacketFile.h"
#include "capture/VideoCodecs.h"
#include "frames/FramePlanner.h"

namespace morvek {

/// What one worker keeps from segment to segment: the painter and the scratch of the pictures.
/// Every segment gets a fresh encoder, so a segment's bytes depend on its frames alone.
class SegmentEncoder {
 public:
  SegmentEncoder(const VideoFormat& format, const FrameSettings& frames, const PictureBuffer& picture,
                 std::string displayName);
  ~SegmentEncoder();
  SegmentEncoder(const SegmentEncoder&) = delete;
  SegmentEncoder& operator=(const SegmentEncoder&) = delete;

  /// Encodes `frames`, consecutive, into `packets` in decoding order, and returns how many
  /// packets it wrote. Adds one to `framesDone` for each frame encoded.
  std::int64_t encode(std::span<const PlannedFrame> frames, RecordStream& packets,
                      std::atomic<std::int64_t>& framesDone);

 private:
  struct Pictures;
  std::unique_ptr<Pictures> pictures_;
};

}  // namespace morvek
