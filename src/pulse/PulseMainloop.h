/// @file PulseMainloop.h
/// @brief libpulse's threaded mainloop owned for one scope, its lock, bounded waits, and fault texts for people.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <string>

namespace morvek {

/// Runs libpulse's event thread from construction to destruction. Everything made on it
/// (contexts, streams, timers) must be released, under the lock, before it is destroyed.
class PulseMainloop {
 public:
  PulseMainloop();
  ~PulseMainloop();  //!< stops the thread; call it without holding the lock
  PulseMainloop(const PulseMainloop&) = delete;
  PulseMainloop& operator=(const PulseMainloop&) = delete;

  pa_threaded_mainloop* get() const { return mainloop_; }
  pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(mainloop_); }

  /// Lock held. Sleeps until `done()` holds or `timeout` passes; callbacks end each
  /// sleep with wake(), so `done` is asked again after every event. Returns `done()`.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  /// libpulse's thread: lets a waitUntil look again.
  void wake() { pa_threaded_mainloop_signal(mainloop_, 0); }

 private:
  pa_threaded_mainloop* mainloop_;
};

/// Holds the mainloop's lock for one scope, from any thread but libpulse's own.
class PulseLock {
 public:
  explicit PulseLock(const PulseMainloop& mainloop) : mainloop_(mainloop.get()) { pa_threaded_mainloop_lock(mainloop_); }
  ~PulseLock() { pa_threaded_mainloop_unlock(mainloop_); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

 private:
  pa_threaded_mainloop* mainloop_;
};

/// What a libpulse error code means to a person, lower-case and naming no library.
std::string pulseFaultText(int error);

}  // namespace morvek
