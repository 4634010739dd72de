/// @file SdlMonitors.h
/// @brief The monitors as SDL numbers them, for --list-screens and --screen.
#pragma once

#include <string>
#include <vector>

namespace morvek {

struct Monitor {
  int x = 0;  //!< the top left corner, in its X screen's coordinates
  int y = 0;
  int width = 0;
  int height = 0;
  std::string name;  //!< as the window system names it; may be empty
  /// On X11 the X screen the monitor belongs to (an X server may run several, each a display of
  /// SDL's), for the settings window to open there; -1 elsewhere or when it cannot be told.
  int xScreen = -1;
};

struct MonitorList {
  std::vector<Monitor> monitors;  //!< SDL's displays, numbered from 0 in its order
  std::string failure;            //!< when there is no display to ask
};

/// Starts SDL's video for the asking and stops it again; no window is shown. With `screens`,
/// the X screen of each monitor is found too, which takes an unmapped window on each.
MonitorList listMonitors(bool screens = false);

/// "1280x720+1024+0", as X geometries are written.
std::string monitorGeometry(const Monitor& monitor);

/// The line for a monitor that is not there: the ones that are, by number and geometry.
std::string missingMonitorText(int wanted, const std::vector<Monitor>& monitors);

}  // namespace morvek
