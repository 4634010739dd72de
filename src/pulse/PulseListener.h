/// @file PulseListener.h
/// @brief The show's live sound: it records a PulseAudio source and analyses what it hears.
#pragma once

#include <pulse/pulseaudio.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "analysis/SampleHistory.h"
#include "app/AudioSource.h"
#include "pulse/PulseMainloop.h"
#include "pulse/PulseSources.h"

namespace morvek {

/// Records one PulseAudio source (a sink's monitor or a microphone; pipewire-pulse serves
/// the same) into a sample history, and analyses the newest recorded window for each frame.
/// The stream never lets the server move it to another source: when its source goes, or the
/// server stops, the frames are black and a new try is made every second until it is back.
/// Given kDefaultMonitor it asks the server for the default sink and records that sink's
/// monitor by its real name (pipewire-pulse refuses the special name to a stream that must
/// not move), and when the user picks another default output it moves there itself.
class PulseListener final : public AudioSource {
 public:
  /// Per chunk asked of the server: 5.8 ms at 44,100 Hz. On PipeWire this is what decides the
  /// chunks too: pipewire-pulse makes the stream's node.latency from it (256/48000 at least),
  /// overwrites a node.latency among the stream's properties, and PULSE_LATENCY_MSEC, when a
  /// user sets it, replaces it in libpulse.
  static constexpr std::uint32_t kFragmentFrames = 256;
  static constexpr std::chrono::milliseconds kRetryPeriod{1000};
  /// Following the default output, how often a new connection asks which sink it is: a connection
  /// of pipewire-pulse's can stop hearing of the default's changes, and then only a new one is told.
  static constexpr std::chrono::milliseconds kDefaultCheckPeriod{2000};
  static constexpr std::chrono::milliseconds kServerAnswers{5000};  //!< longer and the server counts as silent
  /// Sound that stops arriving for longer than this (a suspended source) counts as silence,
  /// so that the last sound recorded does not stay on screen. Longer than the gaps between
  /// chunks on a busy machine (200 ms seen), which must not blink the band off.
  static constexpr std::chrono::milliseconds kStaleAfter{500};

  /// `source` is a source's name, or kDefaultMonitor. Each frame shows the sound recorded
  /// `delay` earlier, for outputs that sound later than the server hands their sound over.
  explicit PulseListener(std::string source, std::chrono::milliseconds delay = {});
  ~PulseListener() override;  //!< ends the recording and the connection
  PulseListener(const PulseListener&) = delete;
  PulseListener& operator=(const PulseListener&) = delete;

  struct StartResult {
    bool recording = false;
    bool unknownSource = false;  //!< the server knows no source by that name
    std::string reason;          //!< when not recording: for people, lower-case
    std::string description;     //!< when recording: the source as the server describes it
  };
  /// Opens the recording and waits, a few seconds at most, until it delivers or fails.
  /// Opened early on purpose: a sink that has been idle takes a moment to settle on
  /// small chunks, and sound in that moment would arrive late for the whole run.
  StartResult start();

  /// The source as users name it in messages.
  std::string sourceLabel() const;

  /// The source as the server describes it, as the title.
  TrackTags trackTags() override;
  /// The window ending at the newest recorded frame; all zero (black) while the source is away.
  bool captureSpectrum(SpectrumBuffer& spectrum) override;
  /// The newest recorded frame is already the sound heard now: there is nothing to place.
  void frameShown() override {}

 private:
  enum class Link { kIdle, kConnecting, kRecording, kLost };

  // libpulse's thread (or the main thread holding the lock): callbacks and the steps they take.
  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onRead(pa_stream* stream, std::size_t bytes, void* self);
  static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval* when, void* self);
  static void onServerChange(pa_context* context, pa_subscription_event_type_t event, std::uint32_t index,
                             void* self);
  static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
  static void onSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);
  static void onSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);
  static void onDefaultCheck(pa_mainloop_api* api, pa_time_event* event, const timeval* when, void* self);
  static void onProbeState(pa_context* context, void* self);
  static void onProbeInfo(pa_context* context, const pa_server_info* info, void* self);
  void connectContext();
  void dropProbe();
  /// A timer on the mainloop that calls `callback` with this listener once, `after` from now.
  pa_time_event* startTimer(std::chrono::milliseconds after, pa_time_event_cb_t callback);
  void stopTimer(pa_time_event*& timer);  //!< before it has fired; nothing when it is null
  void reconnect();                       //!< a new connection, which finds the source again
  /// Asks the server which source to record (the default sink's monitor, or the one named),
  /// then records it.
  void findSource();
  void askForDefaultSink();
  void connectStream(const std::string& name);
  void lose(int error);
  void dropStream();
  void dropContext();
  void dropAll();

  PulseMainloop mainloop_;  //!< first made, last gone: everything below lives on its thread
  const std::string source_;
  const bool followsDefault_;     //!< source_ is kDefaultMonitor: find it, and move when the default changes
  const std::size_t delayFrames_;  //!< how far back from the newest recorded frame each window ends
  SampleHistory history_;  //!< locks internally: libpulse's thread appends, the main thread reads
  FrequencyAnalyzer analyzer_;
  std::array<float, 2 * kFftSize> window_{};
  std::atomic<bool> recording_{false};  //!< read by the main thread each frame without the lock
  std::atomic<std::uint64_t> lastChunkMicros_{0};  //!< when the newest chunk arrived, steady microseconds
  bool lossReported_ = false;           //!< main thread: the one line for the current loss is out

  // Guarded by the mainloop's lock.
  Link link_ = Link::kIdle;
  int lastError_ = 0;  //!< libpulse's code for the latest failure
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* retry_ = nullptr;
  pa_time_event* check_ = nullptr;  //!< following the default: the next check on a new connection
  pa_context* probe_ = nullptr;     //!< that connection, kept until the next check
  std::string defaultSink_;    //!< following the default: the sink whose monitor is recorded
  std::string recorded_;       //!< the source's real name, once found
  std::string description_;    //!< its description, once found
  bool started_ = false;       //!< start() has answered: later moves are said on standard error
  std::vector<float> silence_;  //!< zeros appended for holes in the stream and when the source goes
};

}  // namespace morvek
