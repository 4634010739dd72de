/// @file WebServices.h
/// @brief The page's millisecond clock, its message line and the state it reports to people and scripts.
#pragma once

#include "app/Clock.h"
#include "app/MessageBox.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  /// Beside the settings window and in the status line under the show.
  void nowPlaying(const std::string& line) override;
};

/// The text the page's last call left in morvekPage.outgoing, taken out; how the page
/// hands strings over without asking the runtime for an allocator of its own.
std::string takePageText();

/// The names of the oldest music the visitor chose or dropped together and the show has not
/// taken yet, as the page's audio knows them; a dropped folder is its name and a slash
/// ("Album/"). Empty when nothing waits.
std::vector<std::string> takeChosenGroup();

/// The names of the files in the dropped folder `folder` ("Album/") and its subfolders,
/// each with the folder's name before it ("Album/Disc 2/01 Intro.mp3"), in no order.
std::vector<std::string> chosenFolderFiles(const std::string& folder);

/// Sets the page's final state ("ended", "cancelled" or "failed") and its line from the exit code.
void reportExit(int exitCode);

}  // namespace morvek
