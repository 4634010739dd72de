/// @file WebSettingsDialog.h
/// @brief The settings window as HTML in the page, laid out from the template in dialog units.
#pragma once

#include "app/SettingsDialog.h"

namespace morvek {

/// Draws the window in the page and feeds the user's keys and clicks to the shared
/// dialog model; run() waits for them without holding the page.
class WebSettingsDialog final : public SettingsDialog {
 public:
  int run(RunSettings& settings) override;
};

}  // namespace morvek
