/// @file MonitorRecorder.cpp
/// @brief The PulseAudio monitor recorder on libpulse's asynchronous API (pa_simple clips negative latency).
#include "MonitorRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace morvek::bench {

namespace {

// onRead depends on this format: it casts the bytes to float, divides a sample index by the
// channel count to get the frame, and divides by the rate to get time.
constexpr pa_sample_spec kSpec{PA_SAMPLE_FLOAT32NE, 44100, 2};
constexpr std::size_t kLatenciesKept = 512;
// 44 frames of two 4-byte floats make 352 bytes, and 44 / 44100 s is 0.998 ms.
constexpr std::uint32_t kFragmentBytes = 44 * 2 * sizeof(float);  //!< about 1 ms a chunk

/// Holds PulseAudio's mainloop lock for one scope (from any thread but PulseAudio's own).
class MainloopLock {
 public:
  explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop) { pa_threaded_mainloop_lock(mainloop_); }
  ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }
  MainloopLock(const MainloopLock&) = delete;
  MainloopLock& operator=(const MainloopLock&) = delete;

 private:
  pa_threaded_mainloop* mainloop_;
};

}  // namespace

// Returns before the connection is up: onContextState starts the stream once the context is ready,
// and later errors land in failure_ instead of being thrown. The destructor does not run when a
// constructor throws, so each failing path frees what was made so far.
MonitorRecorder::MonitorRecorder(float loudLevel) : loudLevel_(loudLevel) {
  mainloop_ = pa_threaded_mainloop_new();
  if (mainloop_ == nullptr) throw std::runtime_error("no PulseAudio mainloop");
  context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "morvek-av-probe");
  if (context_ == nullptr) {
    pa_threaded_mainloop_free(mainloop_);
    throw std::runtime_error("no PulseAudio context");
  }
  // Set before connecting and before the thread starts, so that no state change is missed.
  pa_context_set_state_callback(context_, &MonitorRecorder::onContextState, this);
  // The measurement talks to the server its script started, never to one spawned for it.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      pa_threaded_mainloop_start(mainloop_) < 0) {
    // Copied first, because the error number is read from the context released next.
    const std::string reason = pa_strerror(pa_context_errno(context_));
    pa_context_unref(context_);
    pa_threaded_mainloop_free(mainloop_);
    throw std::runtime_error("cannot reach PulseAudio: " + reason);
  }
}

MonitorRecorder::~MonitorRecorder() {
  // With the lock held no callback can run while the stream and context are detached from this
  // object.
  pa_threaded_mainloop_lock(mainloop_);
  if (stream_ != nullptr) {
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  // Stopping waits for the mainloop thread, which needs this lock to finish, so it must be
  // released first.
  pa_threaded_mainloop_unlock(mainloop_);
  pa_threaded_mainloop_stop(mainloop_);
  pa_threaded_mainloop_free(mainloop_);
}

std::optional<SteadyTime> MonitorRecorder::onsetHeard() const {
  MainloopLock lock(mainloop_);
  return onset_;
}

std::string MonitorRecorder::failure() const {
  MainloopLock lock(mainloop_);
  return failure_;
}

// Keeps only the first failure, so a later end of the connection does not hide its cause.
void MonitorRecorder::fail(const std::string& what) {
  if (failure_.empty()) failure_ = what + ": " + pa_strerror(pa_context_errno(context_));
}

// PulseAudio calls this with the mainloop lock already held, so neither it nor what it calls takes
// MainloopLock.
void MonitorRecorder::onContextState(pa_context* context, void* self) {
  auto& recorder = *static_cast<MonitorRecorder*>(self);
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
      recorder.startStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      recorder.fail("PulseAudio connection ended");
      break;
    default:
      break;
  }
}

void MonitorRecorder::startStream() {
  stream_ = pa_stream_new(context_, "monitor", &kSpec, nullptr);
  if (stream_ == nullptr) return fail("cannot make the record stream");
  pa_stream_set_state_callback(stream_, &MonitorRecorder::onStreamState, this);
  pa_stream_set_read_callback(stream_, &MonitorRecorder::onRead, this);
  pa_buffer_attr attributes{};
  // All ones leaves the maximum buffer length to the server.
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = kFragmentBytes;
  // Interpolated timing gives a latency for the very moment each chunk arrives.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
  // Success here only means the request was sent; a later refusal arrives through onStreamState.
  if (pa_stream_connect_record(stream_, "@DEFAULT_MONITOR@", &attributes, flags) < 0) {
    fail("cannot record the default monitor");
  }
}

void MonitorRecorder::onStreamState(pa_stream* stream, void* self) {
  auto& recorder = *static_cast<MonitorRecorder*>(self);
  if (pa_stream_get_state(stream) == PA_STREAM_FAILED) recorder.fail("record stream failed");
}

void MonitorRecorder::onRead(pa_stream* stream, std::size_t, void* self) {
  auto& recorder = *static_cast<MonitorRecorder*>(self);
  recorder.recording_ = true;
  const void* data = nullptr;
  std::size_t bytes = 0;
  // Zero bytes means the buffer is empty. Null data with a byte count is a hole in the recording:
  // it is not searched, but still has to be dropped.
  while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    if (data != nullptr && !recorder.onset_) {
      // The latency is interpolated for this moment and belongs to the read index,
      // which is this chunk's first frame.
      const SteadyTime now = std::chrono::steady_clock::now();
      pa_usec_t latency = 0;
      int negative = 0;
      // Without a latency the chunk cannot be dated, so it is dropped unsearched.
      if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
        recorder.latencies_.push_back(negative ? -static_cast<std::int64_t>(latency) : static_cast<std::int64_t>(latency));
        // The lead-in's silence gives hundreds of chunks; the latest few hundred are plenty.
        if (recorder.latencies_.size() > kLatenciesKept) recorder.latencies_.erase(recorder.latencies_.begin());
        // nth_element reorders its input, so it works on a copy: latencies_ must stay in arrival
        // order for the oldest to be erased first.
        std::vector<std::int64_t> sorted = recorder.latencies_;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        const auto signedLatency = std::chrono::microseconds(*middle);
        const auto* samples = static_cast<const float*>(data);
        const std::size_t count = bytes / sizeof(float);
        for (std::size_t i = 0; i < count; ++i) {
          if (std::fabs(samples[i]) > recorder.loudLevel_) {
            // Sample 30 is in frame 15, which is 15 * 1000000 / 44100 = 340 us into the chunk.
            // With a median latency of -5000 us the onset is dated 5340 us after now.
            const auto frame = static_cast<std::int64_t>(i / kSpec.channels);
            const auto offset = std::chrono::microseconds(frame * 1000000 / kSpec.rate);
            recorder.onset_ = now - signedLatency + offset;
            break;
          }
        }
      }
    }
    // Runs for every chunk, even after the onset is found, so the loop moves on and the stream
    // keeps draining.
    pa_stream_drop(stream);
  }
}

}  // namespace morvek::bench
