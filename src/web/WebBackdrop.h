/// @file WebBackdrop.h
/// @brief The page's show over the picture behind the band the visitor chose: a picture file, or each track's cover.
#pragma once

#include <memory>
#include <string>

#include "app/DisplayConsole.h"
#include "app/MessageBox.h"
#include "app/TrackObserver.h"
#include "backdrop/Backdrop.h"

namespace morvek {

/// What the page's "picture behind" control asks for; the page answers by value (morvek-constants.js).
enum class PagePictureChoice { None = 0, File = 1, Cover = 2 };

/// Wraps the page's display: as the show opens its console, it asks the page's "picture behind" control what to lay
/// the band over (morvekPicture), and with each track's cover it asks again as each track starts. The picture is
/// decoded here, by the capture's decoder, and a picture that cannot be used is noted in a line over black. With no
/// picture chosen the console is the page's own, frame for frame.
class WebBackdropDisplay final : public DisplayToolkit, public TrackObserver {
 public:
  WebBackdropDisplay(DisplayToolkit& display, MessageBox& messages) : display_(display), messages_(messages) {}

  std::unique_ptr<DisplayConsole> createConsole() override;
  std::unique_ptr<PixelSurface> createSurface(int width, int height, const PixelFormat& format) override {
    return display_.createSurface(width, height, format);
  }

  void trackStarted(const std::string& path) override;

 private:
  /// The picture the page has ready for `path` ("" for the chosen file) behind the band from now on; none is black.
  void takePicture(const std::string& path);

  DisplayToolkit& display_;
  MessageBox& messages_;
  bool covers_ = false;  //!< each track's cover, as the control said when the console opened
  Backdrop backdrop_;    //!< shared by the consoles made, which live no longer than this
};

}  // namespace morvek
