#include "web/WebDisplay.h"

#include <emscripten.h>

#include <bit>
#include <cstring>

#include "app/MemorySurface.h"
#include "web/WebServices.h"

namespace morvek {

namespace {

// The page's side lives in page/morvek-show.js (morvekShow).
EM_JS(int, webShowOpen, (const char* title, int width, int height, int fullscreen, int hideCursor, int fill), {
  return morvekShow.open(UTF8ToString(title), width, height, fullscreen != 0, hideCursor != 0, fill != 0) ? 1 : 0;
});
/// The area the canvas fills, in device pixels: its width and its height (0 before it is laid out).
EM_JS(void, webShowArea, (int* width, int* height), {
  const area = morvekShow.area();
  HEAP32[width >> 2] = area.width;
  HEAP32[height >> 2] = area.height;
});
EM_JS(void, webShowFrame, (const std::uint8_t* rgba, int width, int height), {
  // A fresh view each time: the heap may have grown since the last frame.
  morvekShow.showFrame(HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height);
});
EM_ASYNC_JS(void, webShowWaitForFrame, (), { await morvekShow.nextAnimationFrame(); });
EM_JS(int, webShowKeyWaiting, (), { return morvekShow.keyWaiting() ? 1 : 0; });
EM_ASYNC_JS(int, webShowReadKey, (), { return await morvekShow.readKey(); });
EM_JS(void, webShowClose, (), { morvekShow.close(); });

}  // namespace

void toCanvasBytes(const std::uint32_t* pixels, std::size_t count, std::uint8_t* rgba) {
  // Whole words, which the compiler turns into vector shuffles: byte by byte the loop took 4 ms
  // of every 1366 x 768 frame in WebAssembly, words take under 0.5 ms. Read as a little-endian
  // word the canvas's R, G, B, A bytes are 0xAABBGGRR.
  static_assert(std::endian::native == std::endian::little, "the canvas's bytes are written as little-endian words");
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t pixel = pixels[i];
    const std::uint32_t word = 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
    std::memcpy(rgba + 4 * i, &word, sizeof word);
  }
}

WebConsole::~WebConsole() { close(); }

bool WebConsole::option(const std::string& name) { return options_.apply(name); }

void WebConsole::open(const std::string& title, int width, int height, const PixelFormat& format) {
  if (format != PixelFormat{}) throw DynamicError("the canvas shows only 32-bit 0x00RRGGBB pixels");
  if (webShowOpen(title.c_str(), width, height, options_.fullscreen, options_.hideCursor, options_.fill) == 0) {
    throw DynamicError("this browser gives the page no 2D canvas");
  }
  open_ = true;
  width_ = width;
  height_ = height;
  rgba_.assign(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

ViewSize WebConsole::viewSize() const {
  if (!open_ || !options_.fill) return {width_, height_};
  ViewSize area;
  webShowArea(&area.width, &area.height);
  return area;
}

void WebConsole::load(const std::uint32_t* pixels, int width, int height) {
  if (open_ && options_.fill && (width != width_ || height != height_)) {
    // The frame has taken the window's new shape; the canvas takes it as it is shown.
    width_ = width;
    height_ = height;
    rgba_.resize(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  if (!open_ || width != width_ || height != height_) throw DynamicError("frame does not fit the canvas");
  toCanvasBytes(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), rgba_.data());
}

void WebConsole::update() {
  if (!open_) throw DynamicError("the canvas is closed");
  webShowFrame(rgba_.data(), width_, height_);
  webShowWaitForFrame();
}

bool WebConsole::key() { return open_ && webShowKeyWaiting() != 0; }

Key WebConsole::read() {
  // The page reports the DOM's key codes; the show knows the arrows as every console reports them.
  constexpr int kDomLeftArrow = 37;
  constexpr int kDomRightArrow = 39;
  const int code = webShowReadKey();
  if (code == kDomLeftArrow) return Key{kLeftArrowKey};
  if (code == kDomRightArrow) return Key{kRightArrowKey};
  return Key{code};
}

std::vector<std::string> WebConsole::droppedFiles() {
  if (!open_) return {};
  return takeChosenGroup();
}

void WebConsole::close() {
  if (!open_) return;
  open_ = false;
  webShowClose();
}

std::unique_ptr<DisplayConsole> WebDisplayToolkit::createConsole() { return std::make_unique<WebConsole>(); }

std::unique_ptr<PixelSurface> WebDisplayToolkit::createSurface(int width, int height, const PixelFormat& format) {
  return makeMemorySurface(width, height, format);
}

}  // namespace morvek
