/// @file XMonitors.cpp
/// @brief RandR's monitors on every screen of the X server.
#include "x11/XMonitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <memory>

namespace morvek {

namespace {

// Lists the monitors of the X server named by DISPLAY and words them for messages. One short-lived
// connection serves the whole query, and this deleter closes it on every return once it has
// opened. Whether RandR can be asked is settled once for the connection, then each X screen
// appends its entries to one shared list. A monitor's number is its position in that list, so the
// order of the appends decides the numbering that the message for a missing monitor prints.
struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

void addScreen(Display* display, int screen, bool randr, std::vector<Monitor>& monitors) {
  int count = 0;
  XRRMonitorInfo* found = randr ? XRRGetMonitors(display, RootWindow(display, screen), True, &count) : nullptr;
  // Where this screen's entries begin: a primary monitor is inserted here, not at the list's
  // front, so with two entries from an earlier screen it becomes number 2 and those keep 0 and 1.
  const std::size_t first = monitors.size();
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& info = found[i];
    Monitor monitor{info.x, info.y, info.width, info.height, {}, screen};
    if (char* name = XGetAtomName(display, info.name)) {
      monitor.name = name;
      XFree(name);
    }
    // The primary monitor leads its screen, as desktops number them.
    if (info.primary) {
      monitors.insert(monitors.begin() + static_cast<std::ptrdiff_t>(first), monitor);
    } else {
      monitors.push_back(monitor);
    }
  }
  if (found != nullptr) XRRFreeMonitors(found);
  // The count stays 0 when RandR was not asked, and the whole screen then stands as one monitor.
  if (count == 0) {
    monitors.push_back(Monitor{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen),
                               "screen " + std::to_string(screen), screen});
  }
}

}  // namespace

MonitorList listMonitors() {
  MonitorList list;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') {
    list.failure = "no X display (DISPLAY is not set)";
    return list;
  }
  const std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(name));
  if (!display) {
    list.failure = std::string("cannot open the X display \"") + name + "\"";
    return list;
  }
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  // Monitors came with RandR 1.5.
  const bool randr = XRRQueryExtension(display.get(), &event, &error) && XRRQueryVersion(display.get(), &major, &minor) &&
                     (major > 1 || (major == 1 && minor >= 5));
  const int own = DefaultScreen(display.get());
  addScreen(display.get(), own, randr, list.monitors);
  // DISPLAY's own screen is already listed, so it is skipped here: with three screens and own
  // screen 1 the order is 1, 0, 2.
  for (int screen = 0; screen < ScreenCount(display.get()); ++screen) {
    if (screen != own) addScreen(display.get(), screen, randr, list.monitors);
  }
  return list;
}

std::string monitorGeometry(const Monitor& monitor) {
  return std::to_string(monitor.width) + "x" + std::to_string(monitor.height) + "+" + std::to_string(monitor.x) + "+" +
         std::to_string(monitor.y);
}

std::string missingMonitorText(int wanted, const std::vector<Monitor>& monitors) {
  std::string text = "there is no monitor " + std::to_string(wanted) + "; ";
  text += monitors.size() == 1 ? "there is " : "there are ";
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (i > 0) text += i + 1 == monitors.size() ? " and " : ", ";
    text += std::to_string(i) + " (" + monitorGeometry(monitors[i]) + ")";
  }
  return text;
}

std::string displayOnScreen(const std::string& display, int screen) {
  const std::size_t colon = display.rfind(':');
  // The search starts at the last colon, so dots in a host name stay: "my.host:1.0" is cut to
  // "my.host:1". With no dot after the colon, substr keeps the whole name.
  const std::size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
  return display.substr(0, dot) + "." + std::to_string(screen);
}

}  // namespace morvek
