/// @file PulseMainloop.cpp
/// @brief The threaded mainloop's life, its bounded wait and the wording of sound-server faults.
#include "pulse/PulseMainloop.h"

#include <new>

namespace morvek {

// Starts and stops libpulse's event thread and gives a caller holding the lock a wait with a
// limit. The wait releases the lock while it sleeps; callbacks and the deadline's timer, running
// on libpulse's thread, signal it to ask its condition again. Error codes become short phrases for
// messages.
PulseMainloop::PulseMainloop() : mainloop_(pa_threaded_mainloop_new()) {
  if (mainloop_ == nullptr) throw std::bad_alloc();
  if (pa_threaded_mainloop_start(mainloop_) < 0) {
    // The destructor does not run when the constructor throws, so the loop is freed here.
    pa_threaded_mainloop_free(mainloop_);
    throw std::bad_alloc();
  }
}

PulseMainloop::~PulseMainloop() {
  pa_threaded_mainloop_stop(mainloop_);
  pa_threaded_mainloop_free(mainloop_);
}

namespace {

/// What the deadline's timer needs on libpulse's thread.
struct Deadline {
  PulseMainloop* mainloop;
  bool passed = false;
};

void onDeadline(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata) {
  auto& deadline = *static_cast<Deadline*>(userdata);
  deadline.passed = true;
  deadline.mainloop->wake();
}

}  // namespace

bool PulseMainloop::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  Deadline deadline{this};
  timeval when{};
  // The timer takes a wall-clock moment, not a duration: 5000 ms becomes now plus 5,000,000
  // microseconds.
  pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC);
  pa_time_event* timer = api()->time_new(api(), &when, &onDeadline, &deadline);
  while (!done() && !deadline.passed) pa_threaded_mainloop_wait(mainloop_);
  // The timer points at `deadline` on this stack, so it must go before the return.
  api()->time_free(timer);
  // Asked once more, so a condition met just as the deadline passed still counts.
  return done();
}

std::string pulseFaultText(int error) {
  switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
      return "no sound server is running";
    case PA_ERR_CONNECTIONTERMINATED:
      return "the sound server stopped";
    case PA_ERR_TIMEOUT:
      return "the sound server does not answer";
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
      return "the sound server does not let this program in";
    case PA_ERR_NOENTITY:
      return "there is no such source";
    case PA_ERR_KILLED:
      return "the source went away";
    default:
      return "the sound server cannot record it";
  }
}

}  // namespace morvek
