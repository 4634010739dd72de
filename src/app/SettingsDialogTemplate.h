/// @file SettingsDialogTemplate.h
/// @brief The settings window's layout in dialog units, and how dialog units become pixels.
#pragma once

#include <array>
#include <cstdint>

namespace morvek {

/// Control ids; 2 is the cancel command that Escape sends, it has no control of its own.
constexpr int kOkButtonId = 1;
constexpr int kCancelId = 2;
constexpr int kSoundBoxId = 1000;
constexpr int kFullscreenBoxId = 1001;
constexpr int kLoopBoxId = 1002;
constexpr int kPainBoxId = 1006;
constexpr int kNoControlId = -1;  //!< the static text, which sends no commands

/// The page draws each by its value (morvek-constants.js).
enum class ControlKind { PushButton = 0, CheckBox = 1, StaticText = 2 };

/// A rectangle in dialog units: x and width in quarters of the average character
/// width, y and height in eighths of the font height.
struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DialogRect&) const = default;
};

struct DialogControl {
  int id;
  ControlKind kind;
  const char* text;
  DialogRect rect;
  bool tabStop;      //!< reached by Tab and Shift+Tab
  bool startsGroup;  //!< arrow keys move within a group; the first control starts one anyway
};

inline constexpr char kSettingsCaption[] = "\"who cares? idiot! i certainly don't.\"";
inline constexpr char kLoudNoiseWarning[] = "contains loud noise! beware your ears!";
constexpr DialogRect kSettingsClientRect{0, 0, 168, 45};  //!< centred on the screen when shown
constexpr int kSettingsFontPoints = 7;

/// In template order, which is also the order of Tab and of the arrow keys.
inline constexpr std::array<DialogControl, 6> kSettingsControls{{
    {kOkButtonId, ControlKind::PushButton, "OK", {0, 28, 168, 16}, false, false},
    {kSoundBoxId, ControlKind::CheckBox, "sound", {91, 0, 35, 11}, true, false},
    {kFullscreenBoxId, ControlKind::CheckBox, "fullscreen", {1, 0, 46, 11}, true, false},
    {kLoopBoxId, ControlKind::CheckBox, "loop", {58, 0, 28, 11}, true, false},
    {kNoControlId, ControlKind::StaticText, kLoudNoiseWarning, {0, 14, 168, 10}, false, true},
    {kPainBoxId, ControlKind::CheckBox, "PAiN", {134, 1, 34, 10}, true, false},
}};

/// The letters whose mean width is the font's average character width.
inline constexpr char kAverageWidthSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/// Average character width from the pixel width of kAverageWidthSample, rounded as
/// the Windows dialog manager rounds it.
constexpr int averageCharWidth(int sampleWidth) { return (sampleWidth / 26 + 1) / 2; }

/// Pixel size of a font given in points, at the 96 dots per inch dialogs are laid out for.
constexpr int fontPixelSize(int points) { return (points * 96 + 36) / 72; }

/// Dialog units to pixels for one font.
class DialogUnits {
 public:
  constexpr DialogUnits(int averageCharWidth, int fontHeight)
      : averageCharWidth_(averageCharWidth), fontHeight_(fontHeight) {}

  constexpr int x(int units) const { return scaled(units, averageCharWidth_, 4); }
  constexpr int y(int units) const { return scaled(units, fontHeight_, 8); }
  /// The rectangle in pixels, {x, y, width, height}.
  constexpr DialogRect pixels(const DialogRect& rect) const {
    return {x(rect.x), y(rect.y), x(rect.width), y(rect.height)};
  }

 private:
  /// units * numerator / denominator, rounded half away from zero.
  static constexpr int scaled(int units, int numerator, int denominator) {
    const std::int64_t product = static_cast<std::int64_t>(units) * numerator;
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
  }

  int averageCharWidth_;
  int fontHeight_;
};

}  // namespace morvek
