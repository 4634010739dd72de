/// @file Desktop.h
/// @brief A private X server for one test process, and what a user does on it: find windows, press keys, look.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Shell.h"

namespace morvek::e2e {

/// An Xvfb server of its own, started on a free display number and stopped at the end.
/// DISPLAY points at it while it lives.
class XvfbServer {
 public:
  XvfbServer(int width, int height);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int pid_ = -1;
  std::string display_;
  int width_;
  int height_;
};

/// A screenshot of the whole screen, 8-bit RGB.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  /// The pixel as 0x00RRGGBB.
  std::uint32_t at(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
  }
  /// True when every pixel of rows first..last (inclusive) is `pixel`.
  bool rowsAre(int first, int last, std::uint32_t pixel) const;
  /// Saves it as a PNG, for a person to look at when a test fails.
  void save(const std::string& path) const;
};

using test::CommandResult;
using test::runCommand;
using test::shellQuote;

/// Window ids whose name is exactly `title`, now.
std::vector<std::string> windowsNamed(const std::string& title);

/// Waits until a window named exactly `title` is mapped; its id, or none on time-out.
std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds timeout);

/// The window's size and position as reported by the X server.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
std::optional<WindowGeometry> windowGeometry(const std::string& windowId);

/// The caption of the settings window that comes before the show.
inline constexpr char kSettingsCaption[] = "\"who cares? idiot! i certainly don't.\"";

/// Waits for the show's window titled "morvek". When the settings window comes
/// first, `settingsKeys` are typed into it (by default Return, which is OK).
std::optional<std::string> waitForShow(std::chrono::milliseconds timeout,
                                       const std::vector<std::string>& settingsKeys = {"Return"});

/// Answers the settings window with `settingsKeys` and waits until the show has drawn its first
/// frame into a window titled "morvek" of one of `sizes` (width, height), with the settings
/// window gone: the window that the show keeps, reading keys and drops. Its id, or none on time-out.
std::optional<std::string> waitForFirstFrame(const std::vector<std::string>& settingsKeys,
                                             const std::vector<std::pair<int, int>>& sizes,
                                             std::chrono::milliseconds timeout);

/// Focuses the window and types the keys (xdotool key names, e.g. "Escape", "Tab", "space").
void pressKeys(const std::string& windowId, const std::vector<std::string>& keys);

/// Moves the window's top left corner to (x, y) and gives it this size, as a user dragging its
/// edges would (no window manager runs on the private server, so the X server does it at once).
void placeWindow(const std::string& windowId, int x, int y, int width, int height);

/// Sends the window manager's close request (WM_DELETE_WINDOW) to the window.
bool requestClose(const std::string& windowId);

/// The whole screen, grabbed with ImageMagick's import.
Screenshot takeScreenshot();

/// Whether the whole screen stays the same for `span`: a paused show holds its last frame.
bool screenHoldsStill(std::chrono::milliseconds span);

/// Whether the screen changes from one screenshot to the next within `timeout`: the frames move.
bool framesMove(std::chrono::milliseconds timeout);

}  // namespace morvek::e2e
