/*
 * Runs worker threads that take jobs in the order submitted, encode each into a temporary file of
 * its own, and file the result under its index for take to collect. Segments may finish in any
 * order. One mutex guards the queue, the results, the stop flag and the first failure, while the
 * encoding itself runs outside it.
 */
#include "capture/SegmentPool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace morvek {

int usableProcessors() {
  // The affinity mask counts only the processors this process may run on, as taskset limits them.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::max(1, CPU_COUNT(&allowed));
}

int workerCount(std::int64_t bytesPerWorker) {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  int workers = usableProcessors();
  if (pages > 0 && pageSize > 0 && bytesPerWorker > 0) {
    const double budget = kWorkersMemoryShare * static_cast<double>(pages) * static_cast<double>(pageSize);
    // With a budget of 8 GB and 1 GB per worker, 16 processors still give 8 workers. A quotient of
    // zero is raised to one below.
    workers = std::min<std::int64_t>(workers, static_cast<std::int64_t>(budget / static_cast<double>(bytesPerWorker)));
  }
  return std::max(1, workers);
}

SegmentPool::SegmentPool(int workers, const std::function<std::unique_ptr<SegmentEncoder>()>& makeEncoder,
                         std::string spillFolder)
    : spillFolder_(std::move(spillFolder)) {
  // Each thread holds its own copy of makeEncoder, since the constructor's reference may be gone
  // when it runs.
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this, makeEncoder] { work(makeEncoder); });
}

// Jobs not yet started are dropped, but one being encoded runs to its end before join returns.
SegmentPool::~SegmentPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  jobAdded_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SegmentPool::submit(SegmentJob job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  jobAdded_.notify_one();
}

// Gives nothing if the time runs out first. A failure in any worker is thrown even when this
// segment is ready, and a segment can be taken only once.
std::optional<EncodedSegment> SegmentPool::take(std::int64_t index, double seconds) {
  std::unique_lock lock(mutex_);
  segmentDone_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return failure_ != nullptr || done_.count(index) > 0; });
  if (failure_) std::rethrow_exception(failure_);
  const auto found = done_.find(index);
  if (found == done_.end()) return std::nullopt;
  EncodedSegment segment = std::move(found->second);
  done_.erase(found);
  return segment;
}

void SegmentPool::work(const std::function<std::unique_ptr<SegmentEncoder>()>& makeEncoder) {
  try {
    // Made inside the try, so that a failure to set up also reaches take.
    const std::unique_ptr<SegmentEncoder> encoder = makeEncoder();
    for (;;) {
      SegmentJob job;
      {
        std::unique_lock lock(mutex_);
        jobAdded_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      EncodedSegment segment{unnamedFile(spillFolder_), 0};
      segment.packetCount = encoder->encode(job.frames, segment.packets, framesDone_);
      segment.packets.flush();
      // Rewound so that whoever takes the segment reads from its first packet.
      segment.packets.seek(0);
      {
        const std::lock_guard lock(mutex_);
        done_.emplace(job.index, std::move(segment));
      }
      segmentDone_.notify_all();
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      // Only the first failure is kept; this worker ends, and the others carry on.
      if (!failure_) failure_ = std::current_exception();
    }
    segmentDone_.notify_all();
  }
}

}  // namespace morvek
