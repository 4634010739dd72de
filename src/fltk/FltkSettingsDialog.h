/// @file FltkSettingsDialog.h
/// @brief The settings window drawn with FLTK on X11, modal, gone before the show opens its display.
#pragma once

#include "app/SettingsDialog.h"

namespace morvek {

/// Shows the window on its own X connection and runs it until OK, Enter, Escape or a
/// close request; the connection is closed again before `run` returns. FLTK keeps
/// per-process state about its display, so one process shows the window once.
class FltkSettingsDialog final : public SettingsDialog {
 public:
  /// Raises DynamicError when there is no X display to show the window on.
  int run(RunSettings& settings) override;
};

}  // namespace morvek
