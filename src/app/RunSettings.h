/// @file RunSettings.h
/// @brief The four choices of a run, made in the settings dialog.
#pragma once

namespace morvek {

struct RunSettings {
  bool fullscreen = true;  //!< "fullscreen": desktop full screen, else a 1024 x 768 window
  bool sound = true;       //!< "sound": off mutes the output; the music is still played and analysed
  bool loop = false;       //!< "loop": repeat the 120-second cycle until Escape
  bool painMode = false;   //!< "PAiN": soft passages show the picture instead of the bar
};

}  // namespace morvek
