/// @file BackdropDisplay.h
/// @brief The show's display with the band laid over a picture: each frame loaded is lit over it by the rule.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/DisplayConsole.h"
#include "app/TrackObserver.h"
#include "backdrop/Backdrop.h"

namespace morvek {

/// Wraps another display toolkit: its consoles get every frame laid over the backdrop at the
/// frame's own size (lightFrameOver), so that with fill the picture covers the filled frame.
/// With each track's cover it follows the tracks as they start.
class BackdropDisplay final : public DisplayToolkit, public TrackObserver {
 public:
  /// Told one line when a track's cover cannot be shown; the track gets black.
  using Notice = std::function<void(const std::string& line)>;

  /// `picture` is the file's, for BackdropChoice::Kind::File; with covers, none until a track starts.
  BackdropDisplay(DisplayToolkit& display, BackdropChoice choice, std::optional<Picture> picture, Notice notice);

  std::unique_ptr<DisplayConsole> createConsole() override;
  std::unique_ptr<PixelSurface> createSurface(int width, int height, const PixelFormat& format) override {
    return display_.createSurface(width, height, format);
  }

  void trackStarted(const std::string& path) override;

 private:
  DisplayToolkit& display_;
  BackdropChoice choice_;
  Backdrop backdrop_;  //!< shared by the consoles made, which live no longer than this
  Notice notice_;
};

}  // namespace morvek
