/// @file ConsoleOptions.h
/// @brief The options a display console takes before it opens, as every front end reads them.
#pragma once

#include <string>

namespace morvek {

struct ConsoleOptions {
  bool fullscreen = false;  //!< "fullscreen output"; "windowed output" clears it
  bool hideCursor = false;  //!< "hide cursor"
  bool fill = false;        //!< "fill output": the frames take the window's or screen's shape

  /// Takes one option by its name; false when the name is not one of the four.
  bool apply(const std::string& name) {
    if (name == "fullscreen output") {
      fullscreen = true;
    } else if (name == "windowed output") {
      fullscreen = false;
    } else if (name == "hide cursor") {
      hideCursor = true;
    } else if (name == "fill output") {
      fill = true;
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace morvek
