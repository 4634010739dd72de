#include "sdl/SdlDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/MemorySurface.h"
#include "app/RunSequence.h"
#include "effect/FrameGeometry.h"
#include "x11/DisplayLoss.h"

namespace morvek {

namespace {

[[noreturn]] void fail(const std::string& what) { throw DynamicError(what + ": " + SDL_GetError()); }

bool isShowFormat(const PixelFormat& format) { return format == PixelFormat{}; }

/// SDL's drivers that draw where nobody sees: taken only when asked for by name.
bool isInvisibleDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool driverAskedFor(const char* driver) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

}  // namespace

SdlDisplayConsole::SdlDisplayConsole(std::optional<Monitor> monitor) : monitor_(std::move(monitor)) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("cannot start the display");
  // Without a display SDL falls back to an off-screen driver: the show would run unseen, with
  // no way to press Escape.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (isInvisibleDriver(driver) && !driverAskedFor(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw DynamicError("cannot start the display: no display found (is DISPLAY set?)");
  }
  // Before any window exists: SDL tells the window system that a window takes drops as it creates it.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);  // dragged text is no music
}

SdlDisplayConsole::~SdlDisplayConsole() {
  close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlDisplayConsole::option(const std::string& name) { return options_.apply(name); }

void SdlDisplayConsole::open(const std::string& title, int width, int height, const PixelFormat& format) {
  if (window_ != nullptr) throw DynamicError("the console is already open");
  if (!isShowFormat(format)) throw DynamicError("only 32-bit 0x00RRGGBB pixels are supported");

  // Desktop full screen: no mode switch; the frame is scaled to fit and letterboxed, or with
  // fill takes the screen's shape. A window that the frame fills may take any shape.
  Uint32 flags = options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  if (options_.fill) flags |= SDL_WINDOW_RESIZABLE;
  window_ = monitor_ ? createWindowOnMonitor(title, width, height, flags)
                    : SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (window_ == nullptr) fail("cannot open the window");
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) exitWhenDisplayIsLost(kExitFailed);

  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) fail("cannot create a renderer");
  // With fill the frame is placed by frameRect, since its shape follows the window's.
  if (!options_.fill && SDL_RenderSetLogicalSize(renderer_, width, height) != 0) fail("cannot scale the frame");
  openWidth_ = width;
  openHeight_ = height;
  createTexture(width, height);
  if (options_.hideCursor) SDL_ShowCursor(SDL_DISABLE);
}

SDL_Window* SdlDisplayConsole::createWindowOnMonitor(const std::string& title, int width, int height, Uint32 flags) {
  const Monitor& monitor = *monitor_;
  // SDL's displays of the screen come first in its list, so the first of the same bounds is the monitor.
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) continue;
    if (bounds.x != monitor.x || bounds.y != monitor.y || bounds.w != monitor.width || bounds.h != monitor.height) {
      continue;
    }
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    return SDL_CreateWindow(title.c_str(), centred, centred, width, height, flags);
  }
  // A monitor that SDL does not see as a display of its own (a RandR monitor set by hand).
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) {
    flags = (flags & ~SDL_WINDOW_FULLSCREEN_DESKTOP) | SDL_WINDOW_BORDERLESS;
    return SDL_CreateWindow(title.c_str(), monitor.x, monitor.y, monitor.width, monitor.height, flags);
  }
  return SDL_CreateWindow(title.c_str(), monitor.x + (monitor.width - width) / 2, monitor.y + (monitor.height - height) / 2,
                          width, height, flags);
}

void SdlDisplayConsole::createTexture(int width, int height) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture_ == nullptr) fail("cannot create the frame texture");
  width_ = width;
  height_ = height;
}

ViewSize SdlDisplayConsole::viewSize() const {
  ViewSize size{width_, height_};
  if (renderer_ != nullptr && SDL_GetRendererOutputSize(renderer_, &size.width, &size.height) != 0) {
    fail("cannot read the window's size");
  }
  return size;
}

SDL_Rect SdlDisplayConsole::frameRect() const {
  // The whole window, whatever the frame's shape: a frame held at its widest or narrowest for a
  // window of an extreme shape is stretched across it, never boxed in.
  const ViewSize view = viewSize();
  return SDL_Rect{0, 0, view.width, view.height};
}

void SdlDisplayConsole::load(const std::uint32_t* pixels, int width, int height) {
  if (texture_ == nullptr) throw DynamicError("the console is not open");
  if (options_.fill && (width != width_ || height != height_)) createTexture(width, height);
  if (width != width_ || height != height_) throw DynamicError("the frame does not match the console's size");
  if (SDL_UpdateTexture(texture_, nullptr, pixels, width * static_cast<int>(sizeof(std::uint32_t))) != 0) {
    fail("cannot upload the frame");
  }
}

void SdlDisplayConsole::update() {
  if (renderer_ == nullptr) throw DynamicError("the console is not open");
  // Without fill the logical size letterboxes the whole output; with it the frame has the output's shape.
  const SDL_Rect fillRect = options_.fill ? frameRect() : SDL_Rect{};
  if (SDL_RenderClear(renderer_) != 0 ||
      SDL_RenderCopy(renderer_, texture_, nullptr, options_.fill ? &fillRect : nullptr) != 0) {
    fail("cannot draw the frame");
  }
  SDL_RenderPresent(renderer_);
  collectEvents();
}

bool SdlDisplayConsole::key() {
  // Keys are collected once per frame, in update(), not here: the frame loop asks again right
  // after draining them, and a key that slipped in between would end the show like Escape.
  return !keys_.empty();
}

Key SdlDisplayConsole::read() {
  while (keys_.empty()) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) fail("cannot wait for a key");
    handle(event);
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<std::string> SdlDisplayConsole::droppedFile() {
  std::vector<std::string> files = droppedFiles();
  if (files.empty()) return std::nullopt;
  return std::move(files.front());
}

std::vector<std::string> SdlDisplayConsole::droppedFiles() {
  // Like keys, drops are collected once per frame, in update(); a drop still under way waits
  // for its last file, so that files dropped together stay together.
  if (dropUnderWay_) return {};
  return std::exchange(drop_, {});
}

bool SdlDisplayConsole::setFill(bool fill) {
  if (renderer_ == nullptr) throw DynamicError("the console is not open");
  if (fill == options_.fill) return true;
  options_.fill = fill;
  SDL_SetWindowResizable(window_, fill ? SDL_TRUE : SDL_FALSE);
  if (fill) {
    // A logical size of 0 x 0 turns SDL's letterbox off: frameRect places the frame.
    if (SDL_RenderSetLogicalSize(renderer_, 0, 0) != 0) fail("cannot scale the frame");
  } else {
    createTexture(openWidth_, openHeight_);
    if (SDL_RenderSetLogicalSize(renderer_, openWidth_, openHeight_) != 0) fail("cannot scale the frame");
  }
  return true;
}

void SdlDisplayConsole::close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlDisplayConsole::collectEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
}

void SdlDisplayConsole::handle(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    const Uint16 mod = event.key.keysym.mod;
    keys_.push_back(Key{static_cast<int>(event.key.keysym.sym), (mod & KMOD_ALT) != 0, (mod & KMOD_SHIFT) != 0,
                        (mod & KMOD_CTRL) != 0});
  } else if (event.type == SDL_QUIT) {
    // Closing the window through the window manager ends the show like Escape.
    keys_.push_back(Key{kEscapeKey});
  } else if (event.type == SDL_DROPBEGIN) {
    // A later drop replaces one not yet taken.
    drop_.clear();
    dropUnderWay_ = true;
  } else if (event.type == SDL_DROPCOMPLETE) {
    dropUnderWay_ = false;
  } else if (event.type == SDL_DROPFILE && event.drop.file != nullptr) {
    if (!dropUnderWay_) drop_.clear();  // a window system that sends no begin: one file a drop
    drop_.push_back(event.drop.file);
    SDL_free(event.drop.file);  // the event hands the string over
  }
}

std::unique_ptr<DisplayConsole> SdlDisplayToolkit::createConsole() {
  return std::make_unique<SdlDisplayConsole>(monitor_);
}

std::unique_ptr<PixelSurface> SdlDisplayToolkit::createSurface(int width, int height, const PixelFormat& format) {
  return makeMemorySurface(width, height, format);
}

}  // namespace morvek
