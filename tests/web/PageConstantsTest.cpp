// The page's constants module, written from the headers by PageConstants.cmake, against the values the compiler
// gives the same names: every enumerator of each shared enum, each number and the settings window's template.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "app/AudioPlayer.h"
#include "app/RunSequence.h"
#include "app/SettingsDialogLogic.h"
#include "app/SettingsDialogTemplate.h"
#include "effect/FrequencyBins.h"
#include "tracks/PlayerState.h"
#include "web/PageMusicReason.h"
#include "web/WebBackdrop.h"
#include "web/WebSettingsDialog.h"
#include "web/video/PageFrames.h"

namespace morvek {
namespace {

// Checks generated text by exact substring search: small builders spell out what the module should
// hold, using the values the compiler sees, and the fixture looks each piece up in the module
// text. The builders have to match the generator's spacing, commas and line ends character for
// character, so a change of format there needs the same change here. The fixture reads the file
// anew for each test, so the tests share no state. A file that cannot be opened gives an empty
// string, in which no expected text is found.
std::string pageModule() {
  std::ifstream file(MORVEK_PAGE_CONSTANTS);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/// The module's text for enum `name`: all of its enumerators, in order, and no others.
template <typename Enum>
std::string enumText(const std::string& name, std::initializer_list<std::pair<const char*, Enum>> enumerators) {
  // The opening and closing lines belong to the searched text, so an enumerator that is extra,
  // absent or out of order in the module breaks the match.
  std::string text = "export const " + name + " = Object.freeze({\n";
  for (const auto& [property, value] : enumerators) {
    // The cast lets scoped and unscoped enums go through the same code, since std::to_string takes
    // no scoped enum. A pair of "tab" and a value of 4 becomes "  tab: 4," on its own line, and
    // the last entry has its comma too.
    text += "  " + std::string(property) + ": " + std::to_string(static_cast<int>(value)) + ",\n";
  }
  return text + "});\n";
}

// The semicolon and line end are part of the match. Without them an expected 1 would also be found
// in a module that says 13.
std::string numberText(const std::string& name, int value) {
  return "export const " + name + " = " + std::to_string(value) + ";\n";
}

// The order is x, y, width, height, so a rectangle at 5, 6 that is 70 wide and 80 high gives "[5,
// 6, 70, 80]".
std::string rectText(const DialogRect& rect) {
  return "[" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " + std::to_string(rect.width) + ", " +
         std::to_string(rect.height) + "]";
}

// GoogleTest builds a new fixture object for each test, and that is when the module is read.
class PageConstantsTest : public ::testing::Test {
 protected:
  // A failed search prints the expected text and lets the test go on, so one run shows all the
  // mismatches. Exports in the module that no test asks for go unnoticed.
  void expectHolds(const std::string& text) { EXPECT_NE(module_.find(text), std::string::npos) << text; }
  const std::string module_ = pageModule();
};

// These lists are kept by hand. When an enumerator joins a shared enum and so the module, its test
// fails until the list here has it too, in the same place.
TEST_F(PageConstantsTest, EverySharedEnumHasEachOfItsValuesUnderItsName) {
  // Stops at once when nothing was read and shows the path, instead of reporting each enum as
  // missing.
  ASSERT_FALSE(module_.empty()) << MORVEK_PAGE_CONSTANTS;
  // The enum type is named explicitly because it cannot be deduced from nested braces.
  expectHolds(enumText<TrackProgress>("TrackProgress", {{"playing", TrackProgress::Playing},
                                                       {"nextStarted", TrackProgress::NextStarted},
                                                       {"ended", TrackProgress::Ended}}));
  expectHolds(enumText<MusicProblem>("MusicProblem", {{"none", MusicProblem::None},
                                                     {"missing", MusicProblem::Missing},
                                                     {"folder", MusicProblem::Folder},
                                                     {"empty", MusicProblem::Empty},
                                                     {"notSound", MusicProblem::NotSound},
                                                     {"refused", MusicProblem::Refused}}));
  expectHolds(enumText<ControlKind>("ControlKind", {{"pushButton", ControlKind::PushButton},
                                                   {"checkBox", ControlKind::CheckBox},
                                                   {"staticText", ControlKind::StaticText}}));
  expectHolds(enumText<DialogKey>(
      "DialogKey", {{"tab", DialogKey::Tab}, {"shiftTab", DialogKey::ShiftTab}, {"left", DialogKey::Left},
                    {"right", DialogKey::Right}, {"up", DialogKey::Up}, {"down", DialogKey::Down},
                    {"space", DialogKey::Space}, {"enter", DialogKey::Enter}, {"escape", DialogKey::Escape}}));
  expectHolds(enumText<DialogEventKind>("DialogEventKind", {{"key", DialogEventKind::Key},
                                                           {"mouseDown", DialogEventKind::MouseDown},
                                                           {"click", DialogEventKind::Click},
                                                           {"music", DialogEventKind::Music},
                                                           {"listen", DialogEventKind::Listen}}));
  expectHolds(enumText<PlayerAction>(
      "PlayerAction", {{"play", PlayerAction::Play}, {"pause", PlayerAction::Pause},
                       {"playPause", PlayerAction::PlayPause}, {"next", PlayerAction::Next},
                       {"previous", PlayerAction::Previous}, {"stop", PlayerAction::Stop}}));
  expectHolds(enumText<Playback>("Playback", {{"playing", Playback::Playing},
                                             {"paused", Playback::Paused},
                                             {"ended", Playback::Ended}}));
  // These enumerators are unscoped, and their property names keep the full C++ spelling, while the
  // other enums' names start with a small letter.
  expectHolds(enumText<MorvekFramesNextResult>("MorvekFramesNextResult", {{"kFrameMade", kFrameMade},
                                                                         {"kNoMoreFrames", kNoMoreFrames},
                                                                         {"kSoundNeeded", kSoundNeeded},
                                                                         {"kFramesFailed", kFramesFailed}}));
  expectHolds(enumText<PagePictureChoice>("PagePictureChoice", {{"none", PagePictureChoice::None},
                                                               {"file", PagePictureChoice::File},
                                                               {"cover", PagePictureChoice::Cover}}));
}

TEST_F(PageConstantsTest, NumbersAndTheSettingsWindowsTemplateAreTheHeaders) {
  expectHolds(numberText("kOkButtonId", kOkButtonId));
  expectHolds(numberText("kPainBoxId", kPainBoxId));
  expectHolds(numberText("kSampleRate", kSampleRate));
  expectHolds(numberText("kEscapeKey", kEscapeKey));
  expectHolds(numberText("kExitShowEnded", kExitShowEnded));
  expectHolds(numberText("kExitCancelled", kExitCancelled));
  expectHolds(numberText("kExitFailed", kExitFailed));
  expectHolds("export const kSettingsClientRect = Object.freeze(" + rectText(kSettingsClientRect) + ");\n");
  // The expected array is built from the C++ table itself, so a control added there is looked for
  // without a change here. The order of the controls counts.
  std::string controls = "export const kSettingsControls = Object.freeze([\n";
  for (const DialogControl& control : kSettingsControls) {
    // The kind is written as its number, not its name. The label goes between the quotes as it
    // stands, so the module must hold it without escapes.
    controls += "  Object.freeze({ id: " + std::to_string(control.id) +
                ", kind: " + std::to_string(static_cast<int>(control.kind)) + ", text: \"" + control.text +
                "\", rect: Object.freeze(" + rectText(control.rect) + ") }),\n";
  }
  // The closing bracket makes a surplus control at the end of the module's array fail the match.
  expectHolds(controls + "]);\n");
}

}  // namespace
}  // namespace morvek
