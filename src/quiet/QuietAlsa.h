/// @file QuietAlsa.h
/// @brief Keeps ALSA's own error lines off standard error for as long as it lives.
#pragma once

namespace morvek {

/// ALSA prints each step of a failed device open itself (eight lines on a machine with no
/// sound card), and SDL then reports the same failure in its error string, which the show
/// says in its one line. The library is looked up at run time: where SDL does not use ALSA,
/// or it is not installed, there is nothing to silence.
class QuietAlsa {
 public:
  QuietAlsa();
  ~QuietAlsa();  //!< ALSA's own error handler again
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* library_ = nullptr;  //!< libasound, held open while its handler is ours
};

}  // namespace morvek
