#include "web/WebSettingsDialog.h"

#include <emscripten.h>

#include <cassert>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/SettingsDialogLogic.h"
#include "app/SettingsDialogTemplate.h"
#include "analysis/SpectrumGain.h"
#include "app/DisplayConsole.h"
#include "web/WebServices.h"

namespace morvek {

namespace {

constexpr char kDefaultGainText[] = "1";

/// The font the desktop window uses; the page falls back to any sans-serif face.
constexpr char kDialogFontFamily[] = "'DejaVu Sans', sans-serif";

// The page's side lives in page/morvek-settings.js (morvekSettings).
/// Measures the font: writes the pixel width of `sample` and the line height.
EM_JS(int, webDialogMeasure, (const char* family, int pixelSize, const char* sample, int* sampleWidth, int* height), {
  const metrics = morvekSettings.measure(UTF8ToString(family), pixelSize, UTF8ToString(sample));
  if (!metrics) return 0;
  HEAP32[sampleWidth >> 2] = metrics.sampleWidth;
  HEAP32[height >> 2] = metrics.height;
  return 1;
});
EM_JS(void, webDialogBegin, (const char* caption, int width, int height), {
  morvekSettings.begin(UTF8ToString(caption), width, height);
});
EM_JS(void, webDialogAddControl, (int id, int kind, const char* text, int x, int y, int width, int height), {
  morvekSettings.addControl(id, kind, UTF8ToString(text), x, y, width, height);
});
EM_JS(void, webDialogShow, (int id, int checked, int focused), { morvekSettings.showControl(id, checked != 0, focused != 0); });
EM_ASYNC_JS(int, webDialogNextEvent, (int* id), {
  const event = await morvekSettings.nextEvent();
  HEAP32[id >> 2] = event.id;
  return event.kind;
});
EM_JS(void, webDialogEnd, (), { morvekSettings.end(); });
/// Leaves the gain control's text for takePageText().
EM_JS(void, webDialogGain, (), { morvekPage.outgoing = morvekChoices.gainControl(); });
/// Leaves the URL's gain parameter for takePageText(); 0 when the URL has none.
EM_JS(int, webGainParameter, (), {
  const text = morvekChoices.gainParameter();
  if (text === null) return 0;
  morvekPage.outgoing = text;
  return 1;
});
EM_JS(int, webShuffleParameter, (), { return morvekChoices.shuffleParameter() ? 1 : 0; });
EM_JS(void, webSetGainControl, (const char* text), { morvekChoices.setGainControl(UTF8ToString(text)); });
/// 1 when the URL asks for the flash limit (flashes=limit), 0 when it does not, -1 for another value,
/// left for takePageText().
EM_JS(int, webFlashParameter, (), {
  const text = morvekChoices.flashParameter();
  if (text === null) return 0;
  morvekPage.outgoing = text;
  return text === 'limit' ? 1 : -1;
});
EM_JS(void, webSetFlashControl, (int on), { morvekChoices.setFlashControl(on !== 0); });
EM_JS(int, webFlashControl, (), { return morvekChoices.flashControl() ? 1 : 0; });
EM_JS(int, webFillParameter, (), { return morvekChoices.fillParameter() ? 1 : 0; });
EM_JS(void, webSetFillControl, (int on), { morvekChoices.setFillControl(on !== 0); });
EM_JS(int, webFillControl, (), { return morvekChoices.fillControl() ? 1 : 0; });

void showState(const SettingsDialogModel& model) {
  for (const DialogControl& control : kSettingsControls) {
    if (control.id == kNoControlId) continue;
    const bool checked = control.kind == ControlKind::CheckBox && model.isChecked(control.id);
    webDialogShow(control.id, checked, model.focusedControl() == control.id);
  }
}

/// Takes the window off the page on every way out of run().
struct ShownDialog {
  ShownDialog() = default;
  ~ShownDialog() { webDialogEnd(); }
  ShownDialog(const ShownDialog&) = delete;
  ShownDialog& operator=(const ShownDialog&) = delete;
};

}  // namespace

int WebSettingsDialog::run(RunSettings& settings) {
  int sampleWidth = 0;
  int fontHeight = 0;
  const int fontSize = fontPixelSize(kSettingsFontPoints);
  if (webDialogMeasure(kDialogFontFamily, fontSize, kAverageWidthSample, &sampleWidth, &fontHeight) == 0) {
    throw DynamicError("the page cannot measure the settings window's font");
  }
  const DialogUnits units(averageCharWidth(sampleWidth), fontHeight);

  SettingsDialogModel model(settings);
  const DialogRect client = units.pixels(kSettingsClientRect);
  webDialogBegin(kSettingsCaption, client.width, client.height);
  const ShownDialog shown;
  for (const DialogControl& control : kSettingsControls) {
    const DialogRect r = units.pixels(control.rect);
    webDialogAddControl(control.id, static_cast<int>(control.kind), control.text, r.x, r.y, r.width, r.height);
  }

  while (!model.result()) {
    showState(model);
    int id = kNoControlId;
    switch (static_cast<DialogEventKind>(webDialogNextEvent(&id))) {
      case DialogEventKind::Key:
        model.press(static_cast<DialogKey>(id));
        break;
      case DialogEventKind::MouseDown:
        model.mouseDown(id);
        break;
      case DialogEventKind::Click:
        model.click(id);
        break;
      case DialogEventKind::Music:
        takeChosenFiles();
        break;
      case DialogEventKind::Listen:
        listenToMicrophone();
        break;
    }
  }
  if (*model.result() != 0) takeChoices();
  return *model.result();
}

void WebSettingsDialog::takeChosenFiles() {
  for (std::vector<std::string> group = takeChosenGroup(); !group.empty(); group = takeChosenGroup()) {
    ExpandedMusic music = finder_.expand(group);
    for (const std::string& problem : music.problems) messageBox_.note(problem);
    // The first track that can play is heard at once, as one chosen file is; the rest
    // wait for OK, when the show plays them as a list.
    auto first = music.tracks.begin();
    for (; first != music.tracks.end(); ++first) {
      const MusicStatus status = audio_.replaceMusic(first->path);
      if (status.playable) break;
      messageBox_.note(cannotPlay(first->path, status));
    }
    if (first != music.tracks.end()) request_.tracks.assign(first, music.tracks.end());
  }
}

void WebSettingsDialog::listenToMicrophone() {
  const MusicStatus status = audio_.listenToMicrophone();
  if (!status.playable) {
    messageBox_.note("cannot listen to a microphone: " + status.reason);
    return;
  }
  request_.tracks.clear();  // the show starts with what the visitor picked last
}

// The gain, the flash limit and fill as the controls beside the window have them on OK. The gain control offers
// only values the show takes, so anything else is the page's bug.
void WebSettingsDialog::takeChoices() {
  webDialogGain();
  const std::optional<GainSetting> gain = parseGain(takePageText());
  assert(gain);
  if (gain) request_.gain = *gain;
  request_.flashLimit = webFlashControl() != 0;
  request_.fill = webFillControl() != 0;
}

void applyShuffleParameter(ShowRequest& request) {
  request.shuffle = webShuffleParameter() != 0;
  request.shuffleSeed = std::random_device{}();  // a new order on every visit, as on every run of the desktop show
}

void applyFillParameter(ShowRequest& request) {
  request.fill = webFillParameter() != 0;
  webSetFillControl(request.fill ? 1 : 0);
}

void applyGainParameter(ShowRequest& request, MessageBox& messageBox) {
  std::string shown = kDefaultGainText;
  if (webGainParameter() != 0) {
    const std::string text = takePageText();
    if (const std::optional<GainSetting> gain = parseGain(text)) {
      request.gain = *gain;
      shown = text;
    } else {
      messageBox.note("gain \"" + text + "\" is not " + kGainRangeText + ": the show uses gain " + kDefaultGainText);
    }
  }
  webSetGainControl(shown.c_str());
}

void applyFlashParameter(ShowRequest& request, MessageBox& messageBox) {
  const int asked = webFlashParameter();
  if (asked < 0) messageBox.note("flashes \"" + takePageText() + "\" is not limit: the show does not limit its flashes");
  request.flashLimit = asked > 0;
  webSetFlashControl(request.flashLimit ? 1 : 0);
}

}  // namespace morvek
