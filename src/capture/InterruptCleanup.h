/// @file InterruptCleanup.h
/// @brief On SIGINT, SIGTERM, SIGHUP and SIGQUIT: remove the unfinished file, say so, exit with 128 + the signal.
#pragma once

#include <functional>
#include <string>

namespace morvek {

/// While it lives, the four interrupting signals end the program at once through a
/// handler that does only async-signal-safe things: it unlinks the partial file being
/// watched, writes one line ("morvek-capture: interrupted; nothing written") and calls
/// _exit(128 + signal). A signal that was ignored when the program started (nohup)
/// stays ignored. The destructor puts the old dispositions back. One at a time.
class InterruptCleanup {
 public:
  InterruptCleanup();
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
};

/// The partial file an interrupt removes from now on (one at a time): `name` in the
/// directory open as `folder`, which stays open while it is watched. Call it before the
/// file exists, so that no interrupt falls between making it and watching it.
/// Harmless without an InterruptCleanup.
void watchPartialFile(int folder, const std::string& name);

/// Stops watching: the file is removed.
void forgetPartialFile();

/// Runs `rename`, which makes the watched file the output, so that an interrupt cannot
/// split it from its bookkeeping: one that comes during it is handled just after (the
/// video is complete then, and the line says so); if an interrupt already took the file
/// away, this waits for the handler to end the program. When `rename` throws, the file
/// stays watched.
void completePartialFile(const std::function<void()>& rename);

}  // namespace morvek
