/// @file QuietStandardError.h
/// @brief Points standard error away for as long as it lives, so a library's chatter stays off the terminal.
#pragma once

namespace morvek {

/// The decoders print their complaints themselves, which would bury the program's own one line
/// about the file. Used only around calls that never need to say anything to the user.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();  //!< puts standard error back where it was
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;  //!< a duplicate of the original standard error, or -1 when it could not be made
};

}  // namespace morvek
