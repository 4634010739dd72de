/// @file MessageBox.h
/// @brief Tells the user something, in a box when a display can show one.
#pragma once

#include <string>

namespace morvek {

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  /// A box with one OK button; returns when it is dismissed.
  virtual void show(const std::string& text, const std::string& caption) = 0;
  /// One line that does not interrupt the show: standard error on the desktop, a line in the page.
  virtual void note(const std::string& line) = 0;
  /// One line saying what plays now (a list's track as it starts): standard output on the
  /// desktop, the line beside the settings window in the page.
  virtual void nowPlaying(const std::string& line) = 0;
};

}  // namespace morvek
