/// @file WebServices.h
/// @brief The page's millisecond clock, its message line and the state it reports to people and scripts.
#pragma once

#include "app/Clock.h"
#include "app/MessageBox.h"

namespace morvek {

class WebClock final : public Clock {
 public:
  std::uint32_t milliseconds() override;
};

/// The message shown in the page; nothing waits for it to be dismissed.
class WebMessageBox final : public MessageBox {
 public:
  void show(const std::string& text, const std::string& caption) override;
  void note(const std::string& line) override;
};

/// Sets the page's final state ("ended", "cancelled" or "failed") and its line from the exit code.
void reportExit(int exitCode);

}  // namespace morvek
