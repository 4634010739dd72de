/// @file MonitorRecorder.h
/// @brief Records the default PulseAudio sink's monitor and notes when the first loud sample is heard.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvek::bench {

using SteadyTime = std::chrono::steady_clock::time_point;

/// Listens on "@DEFAULT_MONITOR@" from construction to destruction, on PulseAudio's
/// own thread. Each chunk is dated with the steady clock when it arrives, minus the
/// stream's signed latency: a monitor hands samples out before the sink plays them,
/// so that latency is often negative, and the date is when the sink plays the chunk.
/// The latency is the median of the chunks' latencies so far, not the one chunk's:
/// pipewire-pulse's interpolated latency jumps from chunk to chunk (0.7 to 40 ms seen
/// on a null sink's monitor delivering every 5.3 ms), and one jump would date an onset
/// tens of milliseconds early. PulseAudio's holds still, so the median is its latency.
class MonitorRecorder {
 public:
  explicit MonitorRecorder(float loudLevel);
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  /// When the first sample whose magnitude exceeds the loud level was heard, once it was.
  std::optional<SteadyTime> onsetHeard() const;
  /// Why recording stopped or never started; empty while all is well.
  std::string failure() const;
  /// True once the stream delivers samples.
  bool recording() const { return recording_.load(); }

 private:
  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onRead(pa_stream* stream, std::size_t bytes, void* self);
  void startStream();
  void fail(const std::string& what);  //!< PulseAudio thread, mainloop locked

  const float loudLevel_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  // Written on PulseAudio's thread under the mainloop lock, read under it too.
  std::optional<SteadyTime> onset_;
  std::vector<std::int64_t> latencies_;  //!< microseconds, of the latest chunks, for their median
  std::string failure_;
  std::atomic<bool> recording_{false};
};

}  // namespace morvek::bench
