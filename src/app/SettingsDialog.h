/// @file SettingsDialog.h
/// @brief The modal window in which the user sets the run's choices before the show.
#pragma once

#include "app/RunSettings.h"

namespace morvek {

class SettingsDialog {
 public:
  virtual ~SettingsDialog() = default;
  /// Edits `settings` in place while open. Returns 1 for OK, 0 for cancel.
  /// Raises DynamicError when no window can be shown.
  virtual int run(RunSettings& settings) = 0;
};

}  // namespace morvek
