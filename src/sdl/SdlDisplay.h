/// @file SdlDisplay.h
/// @brief The display console and pixel surface on SDL2: a window or full screen, a streaming texture, keys, drops.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "app/ConsoleOptions.h"
#include "app/DisplayConsole.h"
#include "x11/XMonitors.h"

namespace morvek {

/// Every SDL failure raises DynamicError with SDL's message.
class SdlDisplayConsole final : public DisplayConsole {
 public:
  /// `monitor`: where to open, on DISPLAY's screen; none for SDL's first display.
  explicit SdlDisplayConsole(std::optional<Monitor> monitor = std::nullopt);
  ~SdlDisplayConsole() override;
  SdlDisplayConsole(const SdlDisplayConsole&) = delete;
  SdlDisplayConsole& operator=(const SdlDisplayConsole&) = delete;

  bool option(const std::string& name) override;
  void open(const std::string& title, int width, int height, const PixelFormat& format) override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  void load(const std::uint32_t* pixels, int width, int height) override;
  ViewSize viewSize() const override;
  void update() override;
  bool key() override;
  Key read() override;
  std::optional<std::string> droppedFile() override;
  std::vector<std::string> droppedFiles() override;
  bool setFill(bool fill) override;
  void close() override;

 private:
  void collectEvents();
  void handle(const SDL_Event& event);
  void createTexture(int width, int height);
  /// Opens the window on monitor_: SDL's display of its bounds where SDL has one (desktop full
  /// screen fills it), else a borderless window over it stands for full screen.
  SDL_Window* createWindowOnMonitor(const std::string& title, int width, int height, Uint32 flags);
  /// Where the frame goes in the renderer's output: all of it when the frame has its shape.
  SDL_Rect frameRect() const;

  ConsoleOptions options_;
  std::optional<Monitor> monitor_;
  int width_ = 0;
  int height_ = 0;
  int openWidth_ = 0;   //!< the frame's size asked for at open, which frames without fill keep
  int openHeight_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  //!< 0x00RRGGBB streaming texture of the frame's size
  std::deque<Key> keys_;            //!< key presses not yet read
  std::vector<std::string> drop_;      //!< the files of the latest drop, not yet asked for
  bool dropUnderWay_ = false;          //!< between SDL's begin and complete of one drop
};

class SdlDisplayToolkit final : public DisplayToolkit {
 public:
  /// `monitor`: where the show's window goes, on DISPLAY's screen; none for SDL's first display.
  explicit SdlDisplayToolkit(std::optional<Monitor> monitor = std::nullopt) : monitor_(std::move(monitor)) {}
  std::unique_ptr<DisplayConsole> createConsole() override;
  std::unique_ptr<PixelSurface> createSurface(int width, int height, const PixelFormat& format) override;

 private:
  std::optional<Monitor> monitor_;
};

}  // namespace morvek
