/// @file BackdropConsole.h
/// @brief A display console whose every frame is laid over a picture by the light rule before it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/DisplayConsole.h"
#include "backdrop/Backdrop.h"

namespace morvek {

/// Passes everything to the console it wraps, but each frame loaded goes over the backdrop first, at the frame's own
/// size (lightFrameOver): with fill the picture covers the filled frame. The desktop's show and the page's share it.
class BackdropConsole final : public DisplayConsole {
 public:
  /// `backdrop` outlives the console.
  BackdropConsole(std::unique_ptr<DisplayConsole> console, Backdrop& backdrop)
      : console_(std::move(console)), backdrop_(backdrop) {}

  bool option(const std::string& name) override { return console_->option(name); }
  void open(const std::string& title, int width, int height, const PixelFormat& format) override {
    console_->open(title, width, height, format);
  }
  int width() const override { return console_->width(); }
  int height() const override { return console_->height(); }
  void load(const std::uint32_t* pixels, int width, int height) override;
  ViewSize viewSize() const override { return console_->viewSize(); }
  void update() override { console_->update(); }
  bool key() override { return console_->key(); }
  Key read() override { return console_->read(); }
  std::optional<std::string> droppedFile() override { return console_->droppedFile(); }
  std::vector<std::string> droppedFiles() override { return console_->droppedFiles(); }
  bool setFill(bool fill) override { return console_->setFill(fill); }
  void close() override { console_->close(); }

 private:
  std::unique_ptr<DisplayConsole> console_;
  Backdrop& backdrop_;
  std::vector<std::uint32_t> lit_;  //!< the frame laid over the picture, handed on
};

}  // namespace morvek
