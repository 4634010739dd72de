/// @file PulseListener.cpp
/// @brief The record stream on libpulse's asynchronous API, its reconnection, and the frames' window.
#include "platform/PulseListener.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace morvek {

namespace {

constexpr pa_sample_spec kSpec{PA_SAMPLE_FLOAT32NE, kSampleRate, 2};
constexpr std::uint32_t kFrameBytes = 2 * sizeof(float);

// Reads the steady clock, so a change of the wall clock cannot make the last chunk look older or
// newer than it is.
std::uint64_t nowMicros() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

// The silence block holds kFftSize stereo frames of zeros, which lose() appends whole and onRead()
// uses piecewise for holes.
PulseListener::PulseListener(std::string source)
    : source_(std::move(source)), history_(kSampleRate, 0), silence_(2 * kFftSize, 0.0f) {}

PulseListener::~PulseListener() { free(); }

std::string PulseListener::sourceLabel() const {
  return source_ == kDefaultMonitor ? std::string("the monitor of the default output") : source_;
}

// Begins the connection and blocks until the callbacks move link_ off kConnecting or
// kServerAnswers runs out. The context and stream callbacks do the actual work.
PulseListener::StartResult PulseListener::start() {
  PulseLock lock(mainloop_);
  if (link_ == Link::kIdle) connectContext();
  const bool settled = mainloop_.waitUntil([this] { return link_ != Link::kConnecting; }, kServerAnswers);
  StartResult result;
  result.recording = link_ == Link::kRecording;
  if (!result.recording) {
    // On a timeout nothing has failed yet, so lastError_ would say nothing about this attempt.
    const int error = settled ? lastError_ : PA_ERR_TIMEOUT;
    result.unknownSource = error == PA_ERR_NOENTITY;
    result.reason = pulseFaultText(error);
    // Also cancels the retry that lose() has scheduled, so a failed start leaves nothing running
    // and a later start() begins afresh.
    dropAll();
  }
  return result;
}

MusicStatus PulseListener::replaceMusic(const std::string&) { return {false, kNotPlayingFiles}; }

// Returns false only when idle. A lost or stalled source gives a spectrum of zeros and true, so
// the caller goes on while the retries run.
bool PulseListener::captureSpectrum(SpectrumBuffer& spectrum) {
  if (recording_.load()) {
    lossReported_ = false;
    const auto stale = static_cast<std::uint64_t>(std::chrono::microseconds(kStaleAfter).count());
    const std::uint64_t lastChunk = lastChunkMicros_.load();  // read first: a later chunk must not seem older
    // The difference is unsigned: with the clock read at 1000 and a chunk stamped 1005, it would
    // wrap to a huge number and fresh sound would count as stale.
    if (nowMicros() - lastChunk > stale) {
      spectrum.fill(0.0f);
    } else {
      history_.copyNewestWindow(window_);
      analyzer_.analyzeStereo(window_, spectrum);
    }
    return true;
  }
  int error = 0;
  {
    // Held just long enough to read the state; the message is printed after the lock is released.
    PulseLock lock(mainloop_);
    if (link_ == Link::kIdle) return false;  // freed, or never started
    error = lastError_;
  }
  // Reported once per loss, however many frames pass; the flag is cleared when a frame finds the
  // stream recording again.
  if (!lossReported_ && error != 0) {
    lossReported_ = true;
    std::fprintf(stderr, "morvek: stopped hearing %s: %s; listening again as soon as it is back\n",
                 sourceLabel().c_str(), pulseFaultText(error).c_str());
  }
  spectrum.fill(0.0f);
  return true;
}

// Can be called again, as the destructor does: each drop step skips what is already null.
void PulseListener::free() {
  PulseLock lock(mainloop_);
  dropAll();
}

void PulseListener::connectContext() {
  // Set before anything can fail: after a retry link_ is still kLost, and lose() would return
  // early without scheduling the next one.
  link_ = Link::kConnecting;
  context_ = pa_context_new(mainloop_.api(), "morvek");
  if (context_ == nullptr) return lose(PA_ERR_INTERNAL);
  pa_context_set_state_callback(context_, &PulseListener::onContextState, this);
  // Only a server that runs already: one spawned for the show would hear nothing.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lose(pa_context_errno(context_));
}

// Runs once the context is ready; onStreamState() reports the outcome.
void PulseListener::connectStream() {
  stream_ = pa_stream_new(context_, "listening", &kSpec, nullptr);
  if (stream_ == nullptr) return lose(pa_context_errno(context_));
  pa_stream_set_state_callback(stream_, &PulseListener::onStreamState, this);
  pa_stream_set_read_callback(stream_, &PulseListener::onRead, this);
  pa_buffer_attr attributes{};
  // The value -1 leaves a field to the server. Only fragsize is chosen, since it sets how much
  // sound arrives per chunk and so how far the picture lags.
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = kFragmentFrames * kFrameBytes;
  // Without DONT_MOVE the server hands a stream whose monitor goes away to another
  // source, a microphone as often as not, and the show would follow the room instead.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream_, source_.c_str(), &attributes, flags) < 0) lose(pa_context_errno(context_));
}

// Records the error and schedules one retry. Further errors during the same loss only replace
// lastError_, so timers do not pile up. It can run inside a callback of the failed stream or
// context, so it frees neither; onRetry() does that.
void PulseListener::lose(int error) {
  lastError_ = error;
  recording_ = false;
  if (link_ == Link::kLost) return;
  link_ = Link::kLost;
  // What was heard last must not linger in the next frames' window.
  history_.append(silence_, nowMicros());
  timeval when{};
  pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(kRetryPeriod.count()) * PA_USEC_PER_MSEC);
  retry_ = mainloop_.api()->time_new(mainloop_.api(), &when, &PulseListener::onRetry, this);
  // Lets a waiting start() see that the attempt has failed.
  mainloop_.wake();
}

void PulseListener::onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  api->time_free(event);
  // The event is freed, so the pointer must go before lose() stores a new one or dropAll() frees
  // it a second time.
  listener.retry_ = nullptr;
  listener.dropStream();
  // If the server connection still stands, only the stream is rebuilt, as when the source alone
  // went away; otherwise both are.
  if (listener.context_ != nullptr && pa_context_get_state(listener.context_) == PA_CONTEXT_READY) {
    listener.link_ = Link::kConnecting;
    listener.connectStream();
  } else {
    listener.dropContext();
    listener.connectContext();
  }
}

void PulseListener::onContextState(pa_context* context, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) {
    listener.connectStream();
  } else if (!PA_CONTEXT_IS_GOOD(state)) {
    // Only a failed or ended context gets here; the intermediate connecting states count as good
    // and need no action.
    listener.lose(pa_context_errno(context));
  }
}

void PulseListener::onStreamState(pa_stream* stream, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_READY) {
    listener.link_ = Link::kRecording;
    listener.lastError_ = 0;
    listener.recording_ = true;
    listener.mainloop_.wake();
  } else if (!PA_STREAM_IS_GOOD(state)) {
    listener.lose(pa_context_errno(pa_stream_get_context(stream)));
  }
}

// Drains every waiting fragment. A null pointer with a size is a hole and must still be dropped,
// while a size of 0 means an empty buffer and ends the loop.
void PulseListener::onRead(pa_stream* stream, std::size_t, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    const std::uint64_t now = nowMicros();
    if (data != nullptr) {
      listener.history_.append(std::span(static_cast<const float*>(data), bytes / sizeof(float)), now);
    } else {
      // A hole: the server lost that much sound, which counts as silence.
      for (std::size_t left = bytes / sizeof(float); left > 0;) {
        const std::size_t part = std::min(left, listener.silence_.size());
        listener.history_.append(std::span<const float>(listener.silence_.data(), part), now);
        left -= part;
      }
    }
    // Only after the append, because the data belongs to the stream until it is dropped.
    pa_stream_drop(stream);
    // Stamped last, so a frame that sees the new time also finds the samples in the history.
    listener.lastChunkMicros_ = now;
  }
}

void PulseListener::dropStream() {
  if (stream_ == nullptr) return;
  // Callbacks are removed first: the disconnect changes the state, and onStreamState() would take
  // it for a loss and schedule a retry.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseListener::dropContext() {
  if (context_ == nullptr) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

// Timer first, so no retry can rebuild anything, then the stream before the context it belongs to.
// The idle state lets start() connect again.
void PulseListener::dropAll() {
  if (retry_ != nullptr) {
    mainloop_.api()->time_free(retry_);
    retry_ = nullptr;
  }
  dropStream();
  dropContext();
  link_ = Link::kIdle;
  recording_ = false;
}

}  // namespace morvek
