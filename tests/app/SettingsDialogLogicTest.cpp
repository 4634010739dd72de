// The settings window's behaviour without a display: ticks in and out, focus, keys, clicks, result, layout units.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/SettingsDialogLogic.h"
#include "app/SettingsDialogTemplate.h"

namespace morvek {
namespace {

/// Remembers every tick the procedure sets, in order, and reads back what a test sets.
class RecordingButtons final : public DialogButtons {
 public:
  void checkButton(int id, bool checked) override {
    // Repeated ticks of one box each add an entry here, while `state` keeps just the last value,
    // so the two can differ in length.
    order.push_back(id);
    state[id] = checked;
  }
  // The count comes first because `at` throws for an id that was never set; such a box reads as
  // not ticked.
  bool isButtonChecked(int id) const override { return state.count(id) != 0 && state.at(id); }

  std::vector<int> order;
  std::map<int, bool> state;
};

// Compares field by field, so a setting added to RunSettings goes unnoticed by the tests below
// until it is added here too.
bool sameSettings(const RunSettings& a, const RunSettings& b) {
  return a.fullscreen == b.fullscreen && a.sound == b.sound && a.loop == b.loop && a.painMode == b.painMode;
}

TEST(SettingsDialogProcedure, TicksTheBoxesInTheOrderFullscreenSoundLoopPain) {
  RunSettings settings;
  SettingsDialogProcedure procedure(settings);
  RecordingButtons buttons;
  procedure.initialise(buttons);
  // The whole vector is compared, so a missing, extra or repeated tick fails the test as well as a
  // wrong order.
  EXPECT_EQ(buttons.order, (std::vector<int>{kFullscreenBoxId, kSoundBoxId, kLoopBoxId, kPainBoxId}));
}

TEST(SettingsDialogProcedure, ACommandFromABoxCopiesWhatTheBoxReadsNotAFlip) {
  RunSettings settings;
  settings.loop = false;
  SettingsDialogProcedure procedure(settings);
  RecordingButtons buttons;
  // Written straight into `state`, as if the window system had already ticked the box; the
  // procedure has only to read it.
  buttons.state[kLoopBoxId] = true;
  // The same notification twice must leave the setting as the box reads, not toggle it back.
  EXPECT_EQ(procedure.command(kLoopBoxId, buttons), std::nullopt);
  // One call could not tell a copy from a flip, since both turn false into true. After two calls a
  // flip would be back at false, while a copy still reads true.
  EXPECT_EQ(procedure.command(kLoopBoxId, buttons), std::nullopt);
  EXPECT_TRUE(settings.loop);
}

TEST(SettingsDialogProcedure, OkEndsWithOneAndCancelWithZero) {
  RunSettings settings;
  SettingsDialogProcedure procedure(settings);
  RecordingButtons buttons;
  EXPECT_EQ(procedure.command(kOkButtonId, buttons), 1);
  // The procedure answers each command by itself: the OK before it does not keep this one from
  // giving 0. Refusing input after the end is the model's part, tested in
  // InputAfterTheEndChangesNothing.
  EXPECT_EQ(procedure.command(kCancelId, buttons), 0);
}

TEST(SettingsDialogModel, DefaultsThenOkGiveFullscreenSoundNoLoopNoPainAndResultOne) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // An empty result means the window is still open; 1 and 0 appear only once it has ended.
  EXPECT_EQ(dialog.result(), std::nullopt);
  // The focus is on the sound box at this point, so the check on `sound` below also shows that
  // Enter does not toggle the focused box.
  dialog.press(DialogKey::Enter);
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_TRUE(settings.fullscreen);
  EXPECT_TRUE(settings.sound);
  EXPECT_FALSE(settings.loop);
  EXPECT_FALSE(settings.painMode);
}

TEST(SettingsDialogModel, ClickingOkGivesResultOne) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  dialog.click(kOkButtonId);
  EXPECT_EQ(dialog.result(), 1);
}

struct CancelCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; one with
  // a capture would not convert.
  void (*cancel)(SettingsDialogModel&);
};

class CancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelTest, EndsWithZeroAndLeavesEarlierTicksInTheSettings) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // Loop is off by default, so this turns it on before the cancel. Cancelling undoes nothing: a
  // caller that wants the old values back must keep its own copy or heed the result 0.
  dialog.click(kLoopBoxId);
  GetParam().cancel(dialog);
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_TRUE(settings.loop) << "the settings are edited while the window is open";
}

// The last argument makes the test names from `name`. GoogleTest wants them unique within the
// suite and without spaces or punctuation, hence the run-together words here and in the tables
// below.
INSTANTIATE_TEST_SUITE_P(SettingsDialogModel, CancelTest,
                         ::testing::Values(CancelCase{"Escape", [](SettingsDialogModel& d) { d.press(DialogKey::Escape); }},
                                           CancelCase{"WindowManagerClose",
                                                      [](SettingsDialogModel& d) { d.closeRequest(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each input after Escape would leave its own trace if it still counted: Space would turn sound
// off, the click would turn painMode on, and Enter would change the result from 0 to 1.
TEST(SettingsDialogModel, InputAfterTheEndChangesNothing) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  dialog.press(DialogKey::Escape);
  dialog.press(DialogKey::Space);
  dialog.click(kPainBoxId);
  dialog.press(DialogKey::Enter);
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_TRUE(settings.sound);
  EXPECT_FALSE(settings.painMode);
}

struct InitialTickCase {
  const char* name;
  RunSettings settings;
};

class InitialTickTest : public ::testing::TestWithParam<InitialTickCase> {};

TEST_P(InitialTickTest, EachBoxStartsAsItsSetting) {
  // GetParam() gives a const reference, and the model needs settings it can edit, so each case
  // works on its own copy.
  RunSettings settings = GetParam().settings;
  // No input follows, so the ticks must already be in place when the constructor returns.
  const SettingsDialogModel dialog(settings);
  EXPECT_EQ(dialog.isChecked(kFullscreenBoxId), settings.fullscreen);
  EXPECT_EQ(dialog.isChecked(kSoundBoxId), settings.sound);
  EXPECT_EQ(dialog.isChecked(kLoopBoxId), settings.loop);
  EXPECT_EQ(dialog.isChecked(kPainBoxId), settings.painMode);
}

// The braces fill RunSettings in the order its fields are declared, and `{}` takes the defaults.
// The mixed rows matter most: with all on or all off, a box showing another box's setting would
// still look right.
INSTANTIATE_TEST_SUITE_P(SettingsDialogModel, InitialTickTest,
                         ::testing::Values(InitialTickCase{"Defaults", {}},
                                           InitialTickCase{"AllOff", {false, false, false, false}},
                                           InitialTickCase{"AllOn", {true, true, true, true}},
                                           InitialTickCase{"OnlyLoopAndPain", {false, false, true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
  const char* name;
  int id;
  // A pointer to member lets a single test body read and write whichever field belongs to the box,
  // through `settings.*setting`.
  bool RunSettings::*setting;
};

class BoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, OneClickFlipsOnlyItsSettingAndASecondRestoresIt) {
  const RunSettings defaults;
  RunSettings settings;
  SettingsDialogModel dialog(settings);

  dialog.click(GetParam().id);
  RunSettings expected = defaults;
  // Only the field under test is inverted, so comparing all the fields also catches a click that
  // spills into another one. For Loop the default false becomes true and the other three stay as
  // they were.
  expected.*GetParam().setting = !(defaults.*GetParam().setting);
  EXPECT_TRUE(sameSettings(settings, expected));
  EXPECT_EQ(dialog.isChecked(GetParam().id), expected.*GetParam().setting);

  dialog.click(GetParam().id);
  EXPECT_TRUE(sameSettings(settings, defaults));
  // Ticking a box never ends the dialog, even after two clicks.
  EXPECT_EQ(dialog.result(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(SettingsDialogModel, BoxTest,
                         ::testing::Values(BoxCase{"Sound", kSoundBoxId, &RunSettings::sound},
                                           BoxCase{"Fullscreen", kFullscreenBoxId, &RunSettings::fullscreen},
                                           BoxCase{"Loop", kLoopBoxId, &RunSettings::loop},
                                           BoxCase{"Pain", kPainBoxId, &RunSettings::painMode}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FocusCase {
  const char* name;
  std::vector<DialogKey> keys;
  // The id that holds the focus after the last key, or kNoControlId for the warning.
  int focused;
};

class FocusTest : public ::testing::TestWithParam<FocusCase> {};

TEST_P(FocusTest, KeysMoveTheFocusAsTheDialogManagerDoes) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // Each case starts from a new model with the focus on sound, so its key list must hold the full
  // path from there. An empty list checks the starting focus itself.
  for (DialogKey key : GetParam().keys) dialog.press(key);
  EXPECT_EQ(dialog.focusedControl(), GetParam().focused);
  EXPECT_EQ(dialog.result(), std::nullopt);
}

using K = DialogKey;
// Tab runs sound, fullscreen, loop, PAiN and round again, leaving out OK. Right and Down step
// forward inside a group, Left and Up step back, and both wrap. So Up twice from sound goes to OK
// and then to loop, and in the group of two Left twice from PAiN returns to PAiN.
INSTANTIATE_TEST_SUITE_P(
    SettingsDialogModel, FocusTest,
    ::testing::Values(
        FocusCase{"StartsOnSound", {}, kSoundBoxId}, FocusCase{"TabGoesToFullscreen", {K::Tab}, kFullscreenBoxId},
        FocusCase{"TabTwiceGoesToLoop", {K::Tab, K::Tab}, kLoopBoxId},
        FocusCase{"TabThriceGoesToPain", {K::Tab, K::Tab, K::Tab}, kPainBoxId},
        FocusCase{"TabSkipsOkAndWrapsToSound", {K::Tab, K::Tab, K::Tab, K::Tab}, kSoundBoxId},
        FocusCase{"ShiftTabWrapsBackToPain", {K::ShiftTab}, kPainBoxId},
        FocusCase{"ShiftTabAfterTabReturnsToSound", {K::Tab, K::ShiftTab}, kSoundBoxId},
        // The arrows stay inside a group: OK, sound, fullscreen and loop; then the warning and PAiN.
        FocusCase{"RightGoesToFullscreen", {K::Right}, kFullscreenBoxId},
        FocusCase{"DownFromLoopWrapsToOk", {K::Tab, K::Tab, K::Down}, kOkButtonId},
        FocusCase{"LeftFromSoundReachesOk", {K::Left}, kOkButtonId},
        FocusCase{"UpFromOkWrapsToLoop", {K::Up, K::Up}, kLoopBoxId},
        FocusCase{"RightFromPainLandsOnTheWarning", {K::ShiftTab, K::Right}, kNoControlId},
        FocusCase{"LeftFromTheWarningWrapsToPain", {K::ShiftTab, K::Left, K::Left}, kPainBoxId}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsDialogModel, SpaceTogglesTheFocusedBoxOnly) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // Moves from sound to fullscreen, which is on by default, so Space has to turn it off and leave
  // sound alone.
  dialog.press(DialogKey::Tab);
  dialog.press(DialogKey::Space);
  EXPECT_FALSE(settings.fullscreen);
  EXPECT_TRUE(settings.sound);
  dialog.press(DialogKey::Enter);
  EXPECT_EQ(dialog.result(), 1);
  // Checked again after Enter, because OK must keep the edit and not toggle the focused box back.
  EXPECT_FALSE(settings.fullscreen);
}

TEST(SettingsDialogModel, SpaceOnTheWarningDoesNothingAndSpaceOnOkIsOk) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  dialog.press(DialogKey::ShiftTab);
  // Shift+Tab wraps from sound to PAiN, and Right then goes to the warning, which the arrows can
  // reach although it has nothing to toggle.
  dialog.press(DialogKey::Right);
  dialog.press(DialogKey::Space);
  EXPECT_EQ(dialog.result(), std::nullopt);
  EXPECT_TRUE(sameSettings(settings, RunSettings{}));

  RunSettings other;
  SettingsDialogModel okFocused(other);
  okFocused.press(DialogKey::Left);
  // An assertion that stops the test, since Space with the focus still on sound would toggle that
  // box and the result check would then mislead.
  ASSERT_EQ(okFocused.focusedControl(), kOkButtonId);
  okFocused.press(DialogKey::Space);
  EXPECT_EQ(okFocused.result(), 1);
}

class EnterTest : public ::testing::TestWithParam<int> {};

TEST_P(EnterTest, EnterIsOkWhereverTheFocusIs) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // The parameter is the number of Tab presses before Enter.
  for (int tab = 0; tab < GetParam(); ++tab) dialog.press(DialogKey::Tab);
  dialog.press(DialogKey::Enter);
  EXPECT_EQ(dialog.result(), 1);
  // Unchanged settings show that Enter went to OK and not to the focused box.
  EXPECT_TRUE(sameSettings(settings, RunSettings{}));
}

// The end of the range is left out, so the counts are 0 to 3 and the focus is on sound,
// fullscreen, loop and PAiN in turn. A fourth Tab would only come back to sound.
INSTANTIATE_TEST_SUITE_P(SettingsDialogModel, EnterTest, ::testing::Range(0, 4));

TEST(SettingsDialogModel, MouseDownMovesTheFocusAndAClickTicks) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // Pressing the button and completing the click are separate inputs: the press moves the focus,
  // the click changes the tick.
  dialog.mouseDown(kLoopBoxId);
  EXPECT_EQ(dialog.focusedControl(), kLoopBoxId);
  dialog.click(kLoopBoxId);
  EXPECT_TRUE(settings.loop);
  // Tab must go on from loop, where the mouse put the focus, and not from sound, where the dialog
  // began.
  dialog.press(DialogKey::Tab);
  EXPECT_EQ(dialog.focusedControl(), kPainBoxId);
}

TEST(SettingsDialogModel, MouseDownOnTheWarningKeepsTheFocus) {
  RunSettings settings;
  SettingsDialogModel dialog(settings);
  // Unlike the arrow keys, the mouse cannot put the focus on the warning.
  dialog.mouseDown(kNoControlId);
  EXPECT_EQ(dialog.focusedControl(), kSoundBoxId);
}

struct UnitsCase {
  const char* name;
  DialogUnits units;
  DialogRect dialogUnits;
  DialogRect pixels;
};

class UnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(UnitsTest, DialogUnitsBecomePixelsByFontWidthOverFourAndHeightOverEight) {
  // Across, a value is multiplied by the font width and divided by 4; down, by the height and
  // divided by 8; halves round up. For the standard button, 7 * 6 / 4 = 10.5 gives 11 and 14 * 13
  // / 8 = 22.75 gives 23.
  EXPECT_EQ(GetParam().units.pixels(GetParam().dialogUnits), GetParam().pixels);
}

// Sizes are scaled by themselves, not as the distance between scaled edges. In HalvesRoundUp the
// height 3 * 12 / 8 = 4.5 gives 5, while the edges at 1.5 and 6 would round to 2 and 6 and leave
// only 4.
INSTANTIATE_TEST_SUITE_P(
    DialogUnits, UnitsTest,
    ::testing::Values(
        // MS Sans Serif 8 (base units 6 x 13): the familiar 50 x 14 button is 75 x 23 pixels.
        UnitsCase{"StandardButton", DialogUnits(6, 13), {7, 7, 50, 14}, {11, 11, 75, 23}},
        UnitsCase{"SettingsWindowAtFiveByEleven", DialogUnits(5, 11), {0, 0, 168, 45}, {0, 0, 210, 62}},
        UnitsCase{"HalvesRoundUp", DialogUnits(5, 12), {2, 1, 1, 3}, {3, 2, 1, 5}},
        UnitsCase{"ZeroStaysZero", DialogUnits(7, 14), {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The argument is the summed width of 52 letters, so 260 means 5 pixels each. For 285 the average
// is about 5.48, which stays 5; one pixel more makes 5.5, which becomes 6.
TEST(DialogUnits, AverageWidthIsHalfTheTwentySixthRoundedUp) {
  EXPECT_EQ(averageCharWidth(26 * 10), 5);       // exactly 5 px a letter
  EXPECT_EQ(averageCharWidth(26 * 11), 6);       // 5.5 px rounds up
  EXPECT_EQ(averageCharWidth(26 * 11 - 1), 5);   // just under 5.5 px
}

TEST(DialogUnits, PointsBecomePixelsAtNinetySixDotsPerInch) {
  EXPECT_EQ(fontPixelSize(8), 11);  // 10.67
  EXPECT_EQ(fontPixelSize(7), 9);   // 9.33
  EXPECT_EQ(fontPixelSize(12), 16);
}

TEST(SettingsDialogTemplate, ControlsLieInsideTheWindowAndTopRowBoxesDoNotOverlap) {
  std::vector<DialogRect> boxes;
  for (const DialogControl& control : kSettingsControls) {
    const DialogRect& r = control.rect;
    EXPECT_GE(r.x, 0) << control.text;
    EXPECT_GE(r.y, 0) << control.text;
    // Touching the right or bottom edge is allowed, as the far edge of a rectangle is its first
    // column or row outside.
    EXPECT_LE(r.x + r.width, kSettingsClientRect.width) << control.text;
    EXPECT_LE(r.y + r.height, kSettingsClientRect.height) << control.text;
    if (control.kind == ControlKind::CheckBox) boxes.push_back(r);
  }
  // Stops here on a wrong count, because with no boxes collected the loops below would pass
  // without checking a thing.
  ASSERT_EQ(boxes.size(), 4u);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      // Only the horizontal extents are compared, which suits boxes in a single row; two boxes
      // stacked at the same x would fail. Boxes that just touch count as apart.
      const bool apart = boxes[i].x + boxes[i].width <= boxes[j].x || boxes[j].x + boxes[j].width <= boxes[i].x;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

}  // namespace
}  // namespace morvek
