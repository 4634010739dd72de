/// @file WebDisplay.h
/// @brief The display console on a page canvas, with the page's keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ConsoleOptions.h"
#include "app/DisplayConsole.h"

namespace morvek {

/// The show's canvas. update() puts the frame on the canvas and then waits for the
/// browser's next animation frame: the page gets the thread back once per frame.
/// With "fill output" the canvas covers the window (or the screen), its view size is that area in
/// device pixels, and it takes frames of whatever shape the show draws for it.
class WebConsole final : public DisplayConsole {
 public:
  WebConsole() = default;
  ~WebConsole() override;  //!< takes the canvas off the page if close() has not
  WebConsole(const WebConsole&) = delete;
  WebConsole& operator=(const WebConsole&) = delete;

  bool option(const std::string& name) override;
  void open(const std::string& title, int width, int height, const PixelFormat& format) override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  void load(const std::uint32_t* pixels, int width, int height) override;
  void update() override;
  bool key() override;
  Key read() override;
  /// What the visitor dropped together on the page since the last frame: files, or folders
  /// as their names and a slash, for WebMusicFinder.
  std::vector<std::string> droppedFiles() override;
  void close() override;
  ViewSize viewSize() const override;

 private:
  ConsoleOptions options_;
  bool open_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgba_;  //!< the loaded frame as the canvas takes it: R, G, B, A bytes
};

class WebDisplayToolkit final : public DisplayToolkit {
 public:
  std::unique_ptr<DisplayConsole> createConsole() override;
  std::unique_ptr<PixelSurface> createSurface(int width, int height, const PixelFormat& format) override;
};

/// 0x00RRGGBB pixels as the canvas's R, G, B, A bytes, opaque.
void toCanvasBytes(const std::uint32_t* pixels, std::size_t count, std::uint8_t* rgba);

}  // namespace morvek
