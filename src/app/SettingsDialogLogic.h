/// @file SettingsDialogLogic.h
/// @brief How the settings window behaves, apart from drawing it: ticks, focus, keys, clicks and its result.
#pragma once

#include <array>
#include <optional>

#include "app/RunSettings.h"
#include "app/SettingsDialogTemplate.h"

namespace morvek {

/// The check boxes as the procedure sees them: it ticks them and reads them back.
class DialogButtons {
 public:
  virtual ~DialogButtons() = default;
  virtual void checkButton(int id, bool checked) = 0;
  virtual bool isButtonChecked(int id) const = 0;
};

/// The dialog procedure: fills the boxes from the settings, copies every tick back
/// into its setting at once, and ends the dialog on OK (1) or cancel (0).
class SettingsDialogProcedure {
 public:
  explicit SettingsDialogProcedure(RunSettings& settings) : settings_(settings) {}

  /// Ticks the boxes from the settings, in the order fullscreen, sound, loop, PAiN.
  void initialise(DialogButtons& buttons);
  /// A command from control `id`; the dialog's result when the command ends the dialog.
  std::optional<int> command(int id, const DialogButtons& buttons);

 private:
  RunSettings& settings_;
};

/// The keys the dialog manager acts on; the page sends them by value (morvek-constants.js).
enum class DialogKey { Tab = 0, ShiftTab = 1, Left = 2, Right = 3, Up = 4, Down = 5, Space = 6, Enter = 7, Escape = 8 };

/// The window's whole state: which boxes are ticked, which control has the focus, and
/// whether the dialog has ended. The drawing code reads it and hands it the user's input.
class SettingsDialogModel final : private DialogButtons {
 public:
  /// Initialises the dialog from `settings`, which it edits in place from then on.
  explicit SettingsDialogModel(RunSettings& settings);

  bool isChecked(int id) const { return isButtonChecked(id); }
  /// The id of the control with the keyboard focus (kNoControlId when the arrow keys
  /// have moved it onto the static text, which shows no focus).
  int focusedControl() const { return kSettingsControls[focus_].id; }
  /// 1 for OK, 0 for cancel, once the dialog has ended.
  std::optional<int> result() const { return result_; }

  /// A key press; ignored once the dialog has ended, like every other input.
  void press(DialogKey key);
  /// The mouse went down on control `id`: the control takes the focus.
  void mouseDown(int id);
  /// The mouse went down and up on control `id`: it acts as Space would on it.
  void click(int id);
  /// The window manager asks to close the window: the same as cancel.
  void closeRequest();

 private:
  void checkButton(int id, bool checked) override;
  bool isButtonChecked(int id) const override;

  void send(int commandId);
  void moveFocusToTabStop(bool backwards);
  void moveFocusInGroup(bool backwards);

  SettingsDialogProcedure procedure_;
  std::array<bool, kSettingsControls.size()> checked_{};  //!< by index into kSettingsControls
  std::size_t focus_ = 0;                                   //!< index into kSettingsControls
  std::optional<int> result_;
};

}  // namespace morvek
