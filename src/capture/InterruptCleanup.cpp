#include "capture/InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>

namespace morvek {

namespace {

constexpr std::array kInterrupts = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal handler can reach only what is global, so the handler's state lives here,
// written only while the interrupts are held back so that it never sees half a path.
char gPartialFile[PATH_MAX] = {};      //!< empty when no file is being written
volatile sig_atomic_t gCompleted = 0;  //!< the output is under its name: nothing to take back
volatile sig_atomic_t gOnTerminal = 0; //!< standard error shows a progress bar that the line replaces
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
  if (gPartialFile[0] != '\0') ::unlink(gPartialFile);
  if (gOnTerminal != 0) writeAll("\r\033[K");
  writeAll(gCompleted != 0 ? "morvek-capture: interrupted; the video was complete already\n"
                           : "morvek-capture: interrupted; nothing written\n");
  ::_exit(128 + signal);
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

}  // namespace

InterruptCleanup::InterruptCleanup() {
  gOnTerminal = ::isatty(STDERR_FILENO) != 0 ? 1 : 0;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_mask = interruptSet();  // one interrupt at a time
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

InterruptsHeldBack::InterruptsHeldBack() {
  const sigset_t set = interruptSet();
  ::sigprocmask(SIG_BLOCK, &set, &savedMask_);
}

InterruptsHeldBack::~InterruptsHeldBack() {
  ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

void watchPartialFile(const std::filesystem::path& partialFile) {
  const InterruptsHeldBack heldBack;
  const std::string& text = partialFile.native();
  // A path too long to keep cannot have been created either.
  if (text.size() >= sizeof gPartialFile) return;
  std::memcpy(gPartialFile, text.c_str(), text.size() + 1);
  gCompleted = 0;
}

void forgetPartialFile(bool completed) {
  const InterruptsHeldBack heldBack;
  gPartialFile[0] = '\0';
  if (completed) gCompleted = 1;
}

}  // namespace morvek
