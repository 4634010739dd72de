/// @file FltkSettingsDialog.h
/// @brief The settings window drawn with FLTK on X11, modal, gone before the show opens its display.
#pragma once

#include <optional>

#include "app/SettingsDialog.h"

namespace morvek {

/// Shows the window on its own X connection and runs it until OK, Enter, Escape or a
/// close request; the connection is closed again before `run` returns. FLTK keeps
/// per-process state about its display, so one process shows the window once.
class FltkSettingsDialog final : public SettingsDialog {
 public:
  /// A monitor to centre the window on, in its X screen's coordinates.
  struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  /// Without a place the window is centred on the first monitor's work area.
  explicit FltkSettingsDialog(std::optional<Place> place = std::nullopt) : place_(place) {}

  /// Raises DynamicError when there is no X display to show the window on.
  int run(RunSettings& settings) override;

 private:
  std::optional<Place> place_;
};

}  // namespace morvek
