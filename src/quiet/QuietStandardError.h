/// @file QuietStandardError.h
/// @brief Points standard error away for as long as it lives, so a library's chatter stays off the terminal.
#pragma once

#include <mutex>

namespace morvek {

/// Taken by whoever writes the program's own lines on standard error, and held by every
/// QuietStandardError while it lives: a line written on the frame loop's thread while a trial
/// on another one has pointed standard error away would be lost.
std::mutex& standardErrorMutex();

/// The decoders print their complaints themselves, which would bury the program's own one line
/// about the file. Used only around calls that never need to say anything to the user.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();  //!< puts standard error back where it was
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  std::lock_guard<std::mutex> lock_{standardErrorMutex()};
  int saved_ = -1;  //!< a duplicate of the original standard error, or -1 when it could not be made
};

}  // namespace morvek
