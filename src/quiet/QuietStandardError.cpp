/// @file QuietStandardError.cpp
/// @brief Standard error swapped for /dev/null at the descriptor, where C libraries write it.
#include "quiet/QuietStandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace morvek {

std::mutex& standardErrorMutex() {
  static std::mutex mutex;
  return mutex;
}

QuietStandardError::QuietStandardError() {
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ < 0) return;
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
  if (nowhere >= 0) ::close(nowhere);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace morvek
