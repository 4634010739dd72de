/*
 * Runs the settings window without drawing it: input goes in as key presses, clicks or close
 * requests, and ticks, focus and a result come out. The model holds that state and passes commands
 * to the procedure, which reads the ticks back through the button interface and writes them into
 * the caller's settings. Once a result is set, further input is ignored.
 */
#include "app/SettingsDialogLogic.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace morvek {

namespace {

/// The setting a check box edits.
bool* settingOf(int id, RunSettings& settings) {
  switch (id) {
    case kSoundBoxId:
      return &settings.sound;
    case kFullscreenBoxId:
      return &settings.fullscreen;
    case kLoopBoxId:
      return &settings.loop;
    case kPainBoxId:
      return &settings.painMode;
    // OK, cancel and the static text edit no setting, so callers taking ids from input must check
    // for null.
    default:
      return nullptr;
  }
}

// Empty for an id without a control, such as kCancelId.
std::optional<std::size_t> indexOf(int id) {
  for (std::size_t i = 0; i < kSettingsControls.size(); ++i) {
    if (kSettingsControls[i].id == id) return i;
  }
  return std::nullopt;
}

/// The first and last index of the group that control `index` belongs to.
std::pair<std::size_t, std::size_t> groupAround(std::size_t index) {
  // With the present table the groups are indices 0 to 3 and 4 to 5; index 0 starts a group
  // without the flag.
  std::size_t first = index;
  while (first > 0 && !kSettingsControls[first].startsGroup) --first;
  std::size_t last = index;
  while (last + 1 < kSettingsControls.size() && !kSettingsControls[last + 1].startsGroup) ++last;
  return {first, last};
}

}  // namespace

void SettingsDialogProcedure::initialise(DialogButtons& buttons) {
  for (int id : {kFullscreenBoxId, kSoundBoxId, kLoopBoxId, kPainBoxId}) {
    buttons.checkButton(id, *settingOf(id, settings_));
  }
}

std::optional<int> SettingsDialogProcedure::command(int id, const DialogButtons& buttons) {
  if (id == kOkButtonId) return 1;
  if (id == kCancelId) return 0;
  // Settings change at each tick, so cancel returns 0 without undoing earlier ones.
  if (bool* setting = settingOf(id, settings_)) *setting = buttons.isButtonChecked(id);
  return std::nullopt;
}

SettingsDialogModel::SettingsDialogModel(RunSettings& settings) : procedure_(settings) {
  procedure_.initialise(*this);
  // The dialog manager starts on the first tab stop.
  focus_ = kSettingsControls.size() - 1;
  // From the last index, 5, the search wraps to 0, skips OK, which is no tab stop, and lands on
  // sound at 1.
  moveFocusToTabStop(false);
}

void SettingsDialogModel::checkButton(int id, bool checked) {
  const std::optional<std::size_t> index = indexOf(id);
  assert(index && kSettingsControls[*index].kind == ControlKind::CheckBox);
  checked_[*index] = checked;
}

bool SettingsDialogModel::isButtonChecked(int id) const {
  const std::optional<std::size_t> index = indexOf(id);
  return index && checked_[*index];
}

void SettingsDialogModel::send(int commandId) {
  if (const std::optional<int> ended = procedure_.command(commandId, *this)) result_ = ended;
}

void SettingsDialogModel::moveFocusToTabStop(bool backwards) {
  const std::size_t count = kSettingsControls.size();
  for (std::size_t step = 1; step <= count; ++step) {
    // Adding count keeps the backward index from going below zero: from 1, step 2 gives (1 + 6 -
    // 2) % 6 = 5.
    const std::size_t candidate = backwards ? (focus_ + count - step) % count : (focus_ + step) % count;
    if (kSettingsControls[candidate].tabStop) {
      focus_ = candidate;
      return;
    }
  }
}

void SettingsDialogModel::moveFocusInGroup(bool backwards) {
  const auto [first, last] = groupAround(focus_);
  const std::size_t size = last - first + 1;
  const std::size_t offset = focus_ - first;
  // Wraps inside the group and ignores tab stops: Left from sound reaches OK, and Up from PAiN
  // reaches the static text.
  focus_ = first + (backwards ? (offset + size - 1) % size : (offset + 1) % size);
}

void SettingsDialogModel::press(DialogKey key) {
  if (result_) return;
  switch (key) {
    case DialogKey::Tab:
    case DialogKey::ShiftTab:
      moveFocusToTabStop(key == DialogKey::ShiftTab);
      break;
    case DialogKey::Left:
    case DialogKey::Up:
    case DialogKey::Right:
    case DialogKey::Down:
      moveFocusInGroup(key == DialogKey::Left || key == DialogKey::Up);
      break;
    case DialogKey::Space:
      click(focusedControl());
      break;
    case DialogKey::Enter:
      // OK is the only push button, so Enter means OK wherever the focus is.
      send(kOkButtonId);
      break;
    case DialogKey::Escape:
      send(kCancelId);
      break;
  }
}

void SettingsDialogModel::mouseDown(int id) {
  if (result_) return;
  if (const std::optional<std::size_t> index = indexOf(id); index && id != kNoControlId) focus_ = *index;
}

void SettingsDialogModel::click(int id) {
  if (result_) return;
  const std::optional<std::size_t> index = indexOf(id);
  if (!index) return;
  switch (kSettingsControls[*index].kind) {
    case ControlKind::CheckBox:
      // An automatic check box flips itself first, then tells the procedure.
      checked_[*index] = !checked_[*index];
      send(id);
      break;
    case ControlKind::PushButton:
      send(id);
      break;
    case ControlKind::StaticText:
      break;
  }
}

void SettingsDialogModel::closeRequest() {
  if (!result_) send(kCancelId);
}

}  // namespace morvek
