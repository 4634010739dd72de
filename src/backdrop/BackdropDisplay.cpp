/*
 * Gives every console it makes a reference to one shared backdrop and swaps the picture in it when
 * a track starts, so consoles already made show the new cover from their next loaded frame.
 */
#include "backdrop/BackdropDisplay.h"

#include <cstdint>

#include "backdrop/BackdropConsole.h"
#include "backdrop/TrackCover.h"

namespace morvek {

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
  // Reached after a refusal too: the empty picture then replaces the previous track's cover with
  // black.
  backdrop_.setPicture(std::move(cover.reading.picture));
}

}  // namespace morvek
