/// @file PulseSources.cpp
/// @brief One short connection to PulseAudio (or pipewire-pulse) that reads the list of sources.
#include "pulse/PulseSources.h"

#include <chrono>

#include "pulse/PulseMainloop.h"

namespace morvek {

namespace {

// Lists the sources over a connection of its own: connect, wait until it settles, ask for the
// list, wait for its end, then take everything down. The callbacks fill a Listing on the caller's
// stack from libpulse's thread, and the mainloop's lock, given up only while a wait sleeps, keeps
// the two threads apart. Each of the two waits may take this long, so 10 s together.
constexpr std::chrono::milliseconds kServerAnswers{5000};  //!< longer and the server counts as not answering

/// Filled on libpulse's thread, read once it has said it is done.
struct Listing {
  PulseMainloop* mainloop;
  SoundSourceList result;
  bool done = false;
};

void onContextState(pa_context*, void* userdata) { static_cast<Listing*>(userdata)->mainloop->wake(); }

void onSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto& listing = *static_cast<Listing*>(userdata);
  // The closing call carries no source, so `info` must not be read here.
  if (eol != 0) {
    listing.done = true;
    listing.mainloop->wake();
    return;
  }
  listing.result.sources.push_back({info->name, info->description != nullptr ? info->description : ""});
}

// A failed or ended connection counts too, so a refusal ends the wait at once instead of after the
// full time.
bool settled(pa_context* context) {
  const pa_context_state_t state = pa_context_get_state(context);
  return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

}  // namespace

SoundSourceList listSoundSources() {
  PulseMainloop mainloop;
  Listing listing{&mainloop, {}, false};
  // Declared after the mainloop so that it unlocks first: the thread is stopped without the lock
  // held.
  PulseLock lock(mainloop);
  pa_context* context = pa_context_new(mainloop.api(), "morvek");
  pa_context_set_state_callback(context, &onContextState, &listing);
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    listing.result.failure = pulseFaultText(pa_context_errno(context));
  } else if (!mainloop.waitUntil([&] { return settled(context); }, kServerAnswers)) {
    listing.result.failure = pulseFaultText(PA_ERR_TIMEOUT);
  } else if (pa_context_get_state(context) != PA_CONTEXT_READY) {
    listing.result.failure = pulseFaultText(pa_context_errno(context));
  } else {
    pa_operation* operation = pa_context_get_source_info_list(context, &onSource, &listing);
    if (operation == nullptr || !mainloop.waitUntil([&] { return listing.done; }, kServerAnswers)) {
      listing.result.failure = pulseFaultText(PA_ERR_TIMEOUT);
      // Sources that arrived before the time ran out are dropped: a failure never comes with half
      // a list.
      listing.result.sources.clear();
    }
    if (operation != nullptr) {
      // Still running after a timeout: cancelled so that onSource is not called later with a
      // Listing that is gone.
      if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
      pa_operation_unref(operation);
    }
  }
  // Disconnecting changes the state too, so the callback is taken off first.
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
  return listing.result;
}

}  // namespace morvek
