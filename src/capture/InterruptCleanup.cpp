#include "capture/InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

namespace morvek {

namespace {

constexpr std::array kInterrupts = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// Where the partial file is. The handler may run on any thread, an encoder's too, so
/// the state is a lock-free atomic (safe in a handler) and the one claim on the file is
/// a compare-and-swap: either the handler removes it or the rename completes it.
enum PartialFileState : int {
  kNone,         //!< nothing written yet, or removed again
  kWatched,      //!< being written; an interrupt removes it
  kInterrupted,  //!< the handler has it and is ending the program
  kCompleting,   //!< being renamed; an interrupt waits for the rename
  kCompleted,    //!< under the output's name
};

// A signal handler reaches only what is global, so its state lives here. The name is
// written only while the state is kNone, so the handler never reads half of one.
std::atomic<int> gState{kNone};
std::atomic<int> gPendingSignal{0};  //!< came during the rename
int gPartialFolder = -1;
char gPartialFile[NAME_MAX + 1] = {};  //!< a name in gPartialFolder
std::atomic<bool> gOnTerminal{false};  //!< standard error shows a progress bar that the line replaces
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

struct sigaction gOldActions[kInterrupts.size()];
bool gInstalled[kInterrupts.size()] = {};

void writeAll(const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;  // nowhere to say it: still clean up and exit
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

extern "C" void onInterrupt(int signal) {
  int state = kWatched;
  if (gState.compare_exchange_strong(state, kInterrupted)) {
    ::unlinkat(gPartialFolder, gPartialFile, 0);
  } else if (state == kCompleting) {
    gPendingSignal.store(signal);
    return;
  } else if (state == kInterrupted) {
    return;  // another thread has it and is ending the program
  }
  if (gOnTerminal.load()) writeAll("\r\033[K");
  writeAll(state == kCompleted ? "morvek-capture: interrupted; the video was complete already\n"
                               : "morvek-capture: interrupted; nothing written\n");
  ::_exit(128 + signal);
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  gOnTerminal.store(::isatty(STDERR_FILENO) != 0);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : kInterrupts) sigaddset(&action.sa_mask, signal);  // one interrupt at a time
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], nullptr, &gOldActions[i]);
    if (gOldActions[i].sa_handler == SIG_IGN) continue;  // nohup's choice stands
    gInstalled[i] = ::sigaction(kInterrupts[i], &action, nullptr) == 0;
  }
}

InterruptCleanup::~InterruptCleanup() {
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    if (gInstalled[i]) ::sigaction(kInterrupts[i], &gOldActions[i], nullptr);
    gInstalled[i] = false;
  }
}

void watchPartialFile(int folder, const std::string& name) {
  gState.store(kNone);
  // A name too long to keep cannot be made either: openat() refuses it.
  if (name.size() >= sizeof gPartialFile) return;
  gPartialFolder = folder;
  std::memcpy(gPartialFile, name.c_str(), name.size() + 1);
  gState.store(kWatched);
}

void forgetPartialFile() {
  int state = kWatched;
  gState.compare_exchange_strong(state, kNone);
}

void completePartialFile(const std::function<void()>& rename) {
  int state = kWatched;
  if (!gState.compare_exchange_strong(state, kCompleting)) {
    if (state == kInterrupted) {
      for (;;) ::pause();  // the handler, on another thread, has removed the file and ends the program
    }
    rename();  // not watched (the path was too long to keep): nothing to hand over
    return;
  }
  try {
    rename();
  } catch (...) {
    gState.store(kWatched);
    if (const int signal = gPendingSignal.exchange(0); signal != 0) ::raise(signal);
    throw;
  }
  gState.store(kCompleted);
  if (const int signal = gPendingSignal.exchange(0); signal != 0) ::raise(signal);
}

}  // namespace morvek
