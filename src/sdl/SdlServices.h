/// @file SdlServices.h
/// @brief SDL's millisecond clock and message box, and the library's lifetime.
#pragma once

#include <cstdint>

#include "app/Clock.h"
#include "app/MessageBox.h"

namespace morvek {

/// Keeps SDL itself alive: created first in main, destroyed last.
class SdlLibrary {
 public:
  SdlLibrary();
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

class SdlClock final : public Clock {
 public:
  std::uint32_t milliseconds() override;
};

/// SDL's message box; standard error when no display can show one.
class SdlMessageBox final : public MessageBox {
 public:
  void show(const std::string& text, const std::string& caption) override;
  void note(const std::string& line) override;
  /// On standard output, flushed, so that a pipe reads each line as the track starts.
  void nowPlaying(const std::string& line) override;
};

}  // namespace morvek
