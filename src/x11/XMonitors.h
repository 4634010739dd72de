/// @file XMonitors.h
/// @brief The monitors of DISPLAY's X server, numbered from 0, for --list-screens and --screen.
#pragma once

#include <string>
#include <vector>

namespace morvek {

struct Monitor {
  int x = 0;  //!< the top left corner, in its X screen's coordinates
  int y = 0;
  int width = 0;
  int height = 0;
  std::string name;  //!< as RandR names it ("DP-1", "DUMMY0"), or "screen N"
  int xScreen = 0;   //!< the X screen it belongs to: an X server may run several side by side
};

struct MonitorList {
  std::vector<Monitor> monitors;  //!< DISPLAY's own screen first, each screen's primary monitor first
  std::string failure;            //!< when there is no X server to ask
};

/// Asks the X server of DISPLAY on a connection of its own, closed again; shows nothing.
/// Each active RandR monitor counts, and a screen without RandR counts as one monitor.
MonitorList listMonitors();

/// "1280x720+1024+0", as X geometries are written.
std::string monitorGeometry(const Monitor& monitor);

/// The line for a monitor that is not there: the ones that are, by number and geometry.
std::string missingMonitorText(int wanted, const std::vector<Monitor>& monitors);

/// DISPLAY's name with its screen number replaced by `screen`: ":1" and ":1.0" become ":1.2".
std::string displayOnScreen(const std::string& display, int screen);

}  // namespace morvek
