/// @file WebServices.h
/// @brief The page's millisecond clock, its message line and the state it reports to people and scripts.
#pragma once

#include "app/Clock.h"
#include "app/MessageBox.h"

#include <optional>
#include <string>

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
  /// The page has no list yet, so nothing says which track plays.
  void nowPlaying(const std::string&) override {}
};

/// The text the page's last call left in morvekPage.outgoing, taken out; how the page
/// hands strings over without asking the runtime for an allocator of its own.
std::string takePageText();

/// The oldest file the visitor chose or dropped and the show has not taken yet, by the
/// name the page's audio knows it under.
std::optional<std::string> takeChosenFile();

/// Sets the page's final state ("ended", "cancelled" or "failed") and its line from the exit code.
void reportExit(int exitCode);

}  // namespace morvek
