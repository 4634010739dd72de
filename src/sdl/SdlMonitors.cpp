/// @file SdlMonitors.cpp
/// @brief SDL's displays with their bounds, and on X11 the X screen each belongs to.
#include "sdl/SdlMonitors.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstring>

namespace morvek {

namespace {

/// SDL's video for as long as the listing takes.
class VideoForAsking {
 public:
  VideoForAsking() : started_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
  ~VideoForAsking() {
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  VideoForAsking(const VideoForAsking&) = delete;
  VideoForAsking& operator=(const VideoForAsking&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

/// SDL keeps which X screen a display is on to itself; a window made on the display, never
/// mapped, says it.
int xScreenOf(int display) {
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED_DISPLAY(display),
                                        SDL_WINDOWPOS_UNDEFINED_DISPLAY(display), 1, 1, SDL_WINDOW_HIDDEN);
  if (window == nullptr) return -1;
  int screen = -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
      screen = XScreenNumberOfScreen(attributes.screen);
    }
  }
  SDL_DestroyWindow(window);
  return screen;
}

}  // namespace

MonitorList listMonitors(bool screens) {
  MonitorList list;
  const VideoForAsking video;
  const char* driver = video.started() ? SDL_GetCurrentVideoDriver() : nullptr;
  // SDL's stand-ins for a missing display have a monitor that nobody sees.
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    list.failure = "no display found (is DISPLAY set?)";
    return list;
  }
  const int count = SDL_GetNumVideoDisplays();
  for (int display = 0; display < count; ++display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) continue;
    Monitor monitor{bounds.x, bounds.y, bounds.w, bounds.h, {}, -1};
    if (const char* name = SDL_GetDisplayName(display)) monitor.name = name;
    if (screens) monitor.xScreen = xScreenOf(display);
    list.monitors.push_back(monitor);
  }
  if (list.monitors.empty()) list.failure = std::string("the display has no monitor: ") + SDL_GetError();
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

}  // namespace morvek
