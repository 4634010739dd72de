/// @file PulseListener.cpp
/// @brief The record stream on libpulse's asynchronous API, its reconnection, and the frames' window.
#include "pulse/PulseListener.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace morvek {

namespace {

constexpr pa_sample_spec kSpec{PA_SAMPLE_FLOAT32NE, kSampleRate, 2};
constexpr std::uint32_t kFrameBytes = 2 * sizeof(float);

std::uint64_t nowMicros() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

PulseListener::PulseListener(std::string source, std::chrono::milliseconds delay)
    : source_(std::move(source)),
      followsDefault_(source_ == kDefaultMonitor),
      delayFrames_(static_cast<std::size_t>(delay.count()) * kSampleRate / 1000),
      history_(kSampleRate, 0),
      // Long enough to clear the whole window, however far back it is set.
      silence_(2 * (kFftSize + delayFrames_), 0.0f) {}

PulseListener::~PulseListener() {
  PulseLock lock(mainloop_);
  dropAll();
}

std::string PulseListener::sourceLabel() const {
  return source_ == kDefaultMonitor ? std::string("the monitor of the default output") : source_;
}

PulseListener::StartResult PulseListener::start() {
  PulseLock lock(mainloop_);
  if (link_ == Link::kIdle) connectContext();
  const bool settled = mainloop_.waitUntil([this] { return link_ != Link::kConnecting; }, kServerAnswers);
  StartResult result;
  result.recording = link_ == Link::kRecording;
  if (result.recording) {
    result.description = description_;
    started_ = true;
  } else {
    const int error = settled ? lastError_ : PA_ERR_TIMEOUT;
    result.unknownSource = error == PA_ERR_NOENTITY;
    result.reason = pulseFaultText(error);
    dropAll();
  }
  return result;
}

bool PulseListener::captureSpectrum(SpectrumBuffer& spectrum) {
  if (recording_.load()) {
    lossReported_ = false;
    const auto stale = static_cast<std::uint64_t>(std::chrono::microseconds(kStaleAfter).count());
    const std::uint64_t lastChunk = lastChunkMicros_.load();  // read first: a later chunk must not seem older
    if (nowMicros() - lastChunk > stale) {
      spectrum.fill(0.0f);
    } else {
      history_.copyNewestWindow(window_, delayFrames_);
      analyzer_.analyzeStereo(window_, spectrum);
    }
    return true;
  }
  int error = 0;
  {
    PulseLock lock(mainloop_);
    if (link_ == Link::kIdle) return false;  // freed, or never started
    error = lastError_;
  }
  if (!lossReported_ && error != 0) {
    lossReported_ = true;
    std::fprintf(stderr, "morvek: stopped hearing %s: %s; listening again as soon as it is back\n",
                 sourceLabel().c_str(), pulseFaultText(error).c_str());
  }
  spectrum.fill(0.0f);
  return true;
}

TrackTags PulseListener::trackTags() {
  PulseLock lock(mainloop_);
  TrackTags tags;
  tags.title = description_;
  return tags;
}

void PulseListener::connectContext() {
  link_ = Link::kConnecting;
  context_ = pa_context_new(mainloop_.api(), "morvek");
  if (context_ == nullptr) return lose(PA_ERR_INTERNAL);
  pa_context_set_state_callback(context_, &PulseListener::onContextState, this);
  // Only a server that runs already: one spawned for the show would hear nothing.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lose(pa_context_errno(context_));
}

void PulseListener::findSource() {
  link_ = Link::kConnecting;
  if (followsDefault_) return askForDefaultSink();
  if (pa_operation* asked = pa_context_get_source_info_by_name(context_, source_.c_str(), &onSourceInfo, this)) {
    pa_operation_unref(asked);
  } else {
    lose(pa_context_errno(context_));
  }
}

void PulseListener::askForDefaultSink() {
  if (pa_operation* asked = pa_context_get_server_info(context_, &onServerInfo, this)) {
    pa_operation_unref(asked);
  } else {
    lose(pa_context_errno(context_));
  }
}

void PulseListener::onServerChange(pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* self) {
  // The server says no more than that something of it changed; the default sink may be it.
  if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
    static_cast<PulseListener*>(self)->askForDefaultSink();
  }
}

void PulseListener::onServerInfo(pa_context* context, const pa_server_info* info, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  if (info == nullptr || info->default_sink_name == nullptr || *info->default_sink_name == '\0') {
    return listener.lose(info == nullptr ? pa_context_errno(context) : PA_ERR_NOENTITY);
  }
  // Already recording (or about to) the default's monitor: the change was another one.
  if (info->default_sink_name == listener.defaultSink_ && listener.stream_ != nullptr && listener.link_ != Link::kLost) {
    return;
  }
  if (pa_operation* asked = pa_context_get_sink_info_by_name(context, info->default_sink_name, &onSinkInfo, self)) {
    pa_operation_unref(asked);
  } else {
    listener.lose(pa_context_errno(context));
  }
}

void PulseListener::onSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  if (eol < 0) return listener.lose(pa_context_errno(context));
  if (eol > 0) return;
  if (info->monitor_source_name == nullptr) return listener.lose(PA_ERR_NOENTITY);
  listener.defaultSink_ = info->name;
  if (pa_operation* asked = pa_context_get_source_info_by_name(context, info->monitor_source_name, &onSourceInfo, self)) {
    pa_operation_unref(asked);
  } else {
    listener.lose(pa_context_errno(context));
  }
}

void PulseListener::onSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  if (eol < 0) return listener.lose(pa_context_errno(context));
  if (eol > 0) return;
  listener.description_ = info->description != nullptr ? info->description : info->name;
  if (listener.started_ && !listener.recorded_.empty() && listener.recorded_ != info->name) {
    std::fprintf(stderr, "morvek: the default output changed; listening to %s\n", listener.description_.c_str());
  }
  listener.connectStream(info->name);
}

void PulseListener::connectStream(const std::string& name) {
  // Whatever was recorded or tried before gives way to this source.
  stopTimer(retry_);
  dropStream();
  link_ = Link::kConnecting;
  recorded_ = name;
  stream_ = pa_stream_new(context_, "listening", &kSpec, nullptr);
  if (stream_ == nullptr) return lose(pa_context_errno(context_));
  pa_stream_set_state_callback(stream_, &PulseListener::onStreamState, this);
  pa_stream_set_read_callback(stream_, &PulseListener::onRead, this);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = kFragmentFrames * kFrameBytes;
  // Without DONT_MOVE the server hands a stream whose monitor goes away to another
  // source, a microphone as often as not, and the show would follow the room instead.
  // Following the default output is done here, by name, for the same reason.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream_, name.c_str(), &attributes, flags) < 0) lose(pa_context_errno(context_));
}

pa_time_event* PulseListener::startTimer(std::chrono::milliseconds after, pa_time_event_cb_t callback) {
  timeval when{};
  pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(after.count()) * PA_USEC_PER_MSEC);
  return mainloop_.api()->time_new(mainloop_.api(), &when, callback, this);
}

void PulseListener::stopTimer(pa_time_event*& timer) {
  if (timer == nullptr) return;
  mainloop_.api()->time_free(timer);
  timer = nullptr;
}

void PulseListener::reconnect() {
  dropStream();
  dropContext();
  connectContext();
}

void PulseListener::lose(int error) {
  lastError_ = error;
  recording_ = false;
  if (link_ == Link::kLost) return;
  link_ = Link::kLost;
  // What was heard last must not linger in the next frames' window.
  history_.append(silence_, nowMicros());
  stopTimer(retry_);
  retry_ = startTimer(kRetryPeriod, &PulseListener::onRetry);
  mainloop_.wake();
}

void PulseListener::onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  api->time_free(event);
  listener.retry_ = nullptr;
  // The default output is asked for on a new connection: pipewire-pulse 0.3.65 has been seen to go on naming
  // a default that was gone to a client connected already, while a new client read the one it had now.
  if (!listener.followsDefault_ && listener.context_ != nullptr &&
      pa_context_get_state(listener.context_) == PA_CONTEXT_READY) {
    listener.dropStream();
    listener.findSource();
  } else {
    listener.reconnect();
  }
}

void PulseListener::onContextState(pa_context* context, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) {
    if (listener.followsDefault_) {
      pa_context_set_subscribe_callback(context, &PulseListener::onServerChange, self);
      if (pa_operation* asked = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
        pa_operation_unref(asked);
      }
    }
    listener.findSource();
  } else if (!PA_CONTEXT_IS_GOOD(state)) {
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
    if (listener.followsDefault_ && listener.check_ == nullptr) {
      listener.check_ = listener.startTimer(kDefaultCheckPeriod, &PulseListener::onDefaultCheck);
    }
    listener.mainloop_.wake();
  } else if (!PA_STREAM_IS_GOOD(state)) {
    listener.lose(pa_context_errno(pa_stream_get_context(stream)));
  }
}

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
    pa_stream_drop(stream);
    listener.lastChunkMicros_ = now;
  }
}

void PulseListener::onDefaultCheck(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  api->time_free(event);
  listener.check_ = nullptr;
  // The connection of the last check goes here, not in its own callbacks, where libpulse still uses it.
  listener.dropProbe();
  listener.check_ = listener.startTimer(kDefaultCheckPeriod, &PulseListener::onDefaultCheck);
  // While the source is lost, the retries ask on new connections already.
  if (listener.link_ != Link::kRecording) return;
  listener.probe_ = pa_context_new(api, "morvek");
  if (listener.probe_ == nullptr) return;
  pa_context_set_state_callback(listener.probe_, &PulseListener::onProbeState, self);
  if (pa_context_connect(listener.probe_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) listener.dropProbe();
}

void PulseListener::onProbeState(pa_context* context, void* self) {
  if (pa_context_get_state(context) != PA_CONTEXT_READY) return;
  if (pa_operation* asked = pa_context_get_server_info(context, &PulseListener::onProbeInfo, self)) {
    pa_operation_unref(asked);
  }
}

void PulseListener::onProbeInfo(pa_context*, const pa_server_info* info, void* self) {
  auto& listener = *static_cast<PulseListener*>(self);
  if (info == nullptr || info->default_sink_name == nullptr || *info->default_sink_name == '\0') return;
  // "@DEFAULT_SINK@" and the like: the server has no default to follow yet.
  if (*info->default_sink_name == '@' || info->default_sink_name == listener.defaultSink_) return;
  if (listener.link_ != Link::kRecording) return;
  // The default changed and the listener's connection was not told: a new one finds it and moves there.
  listener.reconnect();
}

void PulseListener::dropProbe() {
  if (probe_ == nullptr) return;
  pa_context_set_state_callback(probe_, nullptr, nullptr);
  if (PA_CONTEXT_IS_GOOD(pa_context_get_state(probe_))) pa_context_disconnect(probe_);
  pa_context_unref(probe_);
  probe_ = nullptr;
}

void PulseListener::dropStream() {
  if (stream_ == nullptr) return;
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

void PulseListener::dropContext() {
  if (context_ == nullptr) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

void PulseListener::dropAll() {
  stopTimer(retry_);
  stopTimer(check_);
  dropProbe();
  dropStream();
  dropContext();
  link_ = Link::kIdle;
  recording_ = false;
}

}  // namespace morvek
