/// @file SegmentPool.h
/// @brief Workers that encode segments side by side, each with its own encoder, one per processor the process may use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture/PacketFile.h"
#include "capture/SegmentEncoder.h"

namespace morvek {

/// One segment to encode: consecutive planned frames.
struct SegmentJob {
  std::int64_t index = 0;
  std::vector<PlannedFrame> frames;
};

/// A segment encoded: its video packets, in decoding order, in a file of their own.
struct EncodedSegment {
  RecordStream packets;
  std::int64_t packetCount = 0;
};

/// The processors this process may run on (its affinity, not the machine's count); at least 1.
int usableProcessors();

/// Workers take at most this share of the machine's memory between them.
constexpr double kWorkersMemoryShare = 0.25;

/// How many workers to run: one per usable processor, but no more than fit, at
/// `bytesPerWorker` each, in kWorkersMemoryShare of the memory; at least 1. The bytes
/// written do not depend on it.
int workerCount(std::int64_t bytesPerWorker);

/// Encodes the segments handed to it on `workers` threads, in the order given, and keeps each
/// until it is taken. The first failure of any worker is rethrown by take. The destructor
/// stops the workers once the segment each is on is done.
class SegmentPool {
 public:
  /// `makeEncoder` is called once on each worker's thread; `spillFolder` holds the segments' files.
  SegmentPool(int workers, const std::function<std::unique_ptr<SegmentEncoder>()>& makeEncoder,
              std::string spillFolder);
  ~SegmentPool();
  SegmentPool(const SegmentPool&) = delete;
  SegmentPool& operator=(const SegmentPool&) = delete;

  void submit(SegmentJob job);

  /// Segment `index`, once encoded: waits at most `seconds` for it; nullopt when it is not done yet.
  std::optional<EncodedSegment> take(std::int64_t index, double seconds);

  /// Frames encoded so far, by all the workers.
  std::int64_t framesDone() const { return framesDone_.load(std::memory_order_relaxed); }

 private:
  void work(const std::function<std::unique_ptr<SegmentEncoder>()>& makeEncoder);

  std::string spillFolder_;
  std::mutex mutex_;
  std::condition_variable jobAdded_;
  std::condition_variable segmentDone_;
  std::deque<SegmentJob> jobs_;
  std::map<std::int64_t, EncodedSegment> done_;
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::atomic<std::int64_t> framesDone_{0};
  std::vector<std::thread> workers_;
};

}  // namespace morvek
