/// @file InterruptCleanup.h
/// @brief On SIGINT, SIGTERM, SIGHUP and SIGQUIT: remove the unfinished file, say so, exit with 128 + the signal.
#pragma once

#include <signal.h>

#include <filesystem>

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

/// Holds the four signals back for as long as it lives; one that comes meanwhile is
/// handled when it ends.
class InterruptsHeldBack {
 public:
  InterruptsHeldBack();
  ~InterruptsHeldBack();
  InterruptsHeldBack(const InterruptsHeldBack&) = delete;
  InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

 private:
  sigset_t savedMask_;  //!< the signal mask before
};

/// The partial file an interrupt removes from now on (one at a time).
/// Harmless without an InterruptCleanup.
void watchPartialFile(const std::filesystem::path& partialFile);

/// Stops watching: the file was removed, or it became the output.
/// `completed` says which, so that a later interrupt does not claim nothing was written.
/// Call it with interrupts held back when the file was just renamed.
void forgetPartialFile(bool completed);

}  // namespace morvek
