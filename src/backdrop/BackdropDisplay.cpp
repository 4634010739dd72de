#include "backdrop/BackdropDisplay.h"

#include <vector>

#include "backdrop/TrackCover.h"
#include "effect/LightRule.h"

namespace morvek {

namespace {

/// Passes everything to the console it wraps, but each frame loaded goes over the backdrop first.
class BackdropConsole final : public DisplayConsole {
 public:
  BackdropConsole(std::unique_ptr<DisplayConsole> console, Backdrop& backdrop)
      : console_(std::move(console)), backdrop_(backdrop) {}

  bool option(const std::string& name) override { return console_->option(name); }
  void open(const std::string& title, int width, int height, const PixelFormat& format) override {
    console_->open(title, width, height, format);
  }
  int width() const override { return console_->width(); }
  int height() const override { return console_->height(); }
  void load(const std::uint32_t* pixels, int width, int height) override {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    lit_.resize(count);
    lightFrameOver(std::span(pixels, count), backdrop_.at(width, height), lit_);
    console_->load(lit_.data(), width, height);
  }
  ViewSize viewSize() const override { return console_->viewSize(); }
  void update() override { console_->update(); }
  bool key() override { return console_->key(); }
  Key read() override { return console_->read(); }
  std::optional<std::string> droppedFile() override { return console_->droppedFile(); }
  std::vector<std::string> droppedFiles() override { return console_->droppedFiles(); }
  void close() override { console_->close(); }

 private:
  std::unique_ptr<DisplayConsole> console_;
  Backdrop& backdrop_;
  std::vector<std::uint32_t> lit_;  //!< the frame laid over the picture, handed on
};

}  // namespace

BackdropDisplay::BackdropDisplay(DisplayToolkit& display, BackdropChoice choice, std::optional<Picture> picture,
                                 Notice notice)
    : display_(display), choice_(std::move(choice)), backdrop_(std::move(picture)), notice_(std::move(notice)) {}

std::unique_ptr<DisplayConsole> BackdropDisplay::createConsole() {
  return std::make_unique<BackdropConsole>(display_.createConsole(), backdrop_);
}

void BackdropDisplay::trackStarted(const std::string& path) {
  if (choice_.kind != BackdropChoice::Kind::TrackCover) return;
  TrackCoverReading cover = trackCover(path);
  // The show goes on over black: a list is not stopped for a picture.
  if (!cover.reading.picture && !cover.reading.problem.empty()) {
    notice_(coverRefusal(cover));
  }
  backdrop_.setPicture(std::move(cover.reading.picture));
}

}  // namespace morvek
