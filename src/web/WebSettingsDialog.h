/// @file WebSettingsDialog.h
/// @brief The settings window as HTML in the page, laid out from the template in dialog units, with the page's
/// own music, microphone and gain controls beside it.
#pragma once

#include "app/MessageBox.h"
#include "tracks/MusicFinder.h"
#include "app/RunSequence.h"
#include "app/SettingsDialog.h"
#include "web/WebAudioPlayer.h"

namespace morvek {

/// What the page reports from the window: a key (its DialogKey), or the mouse on a control;
/// from beside it, a file chosen or dropped, or the microphone asked for. The page posts the
/// values (morvek-constants.js). The page's window has no close box, so nothing asks it to close.
enum class DialogEventKind { Key = 0, MouseDown = 1, Click = 2, Music = 3, Listen = 4 };

/// Draws the window in the page and feeds the user's keys and clicks to the shared
/// dialog model; run() waits for them without holding the page. Music chosen or
/// dropped meanwhile (a file, several, a folder) becomes the request's tracks, its first
/// playable track the music at once; the microphone instead clears them. So the show
/// starts with what the visitor picked last, and lasts the chosen music.
class WebSettingsDialog final : public SettingsDialog {
 public:
  /// `request` is the one the show runs with: its gain is set from the page's control
  /// on OK, and its tracks as the visitor chooses, before the show reads them.
  WebSettingsDialog(WebAudioPlayer& audio, MessageBox& messageBox, MusicFinder& finder, ShowRequest& request)
      : audio_(audio), messageBox_(messageBox), finder_(finder), request_(request) {}

  int run(RunSettings& settings) override;

 private:
  void takeChosenFiles();
  void listenToMicrophone();
  void takeChoices();

  WebAudioPlayer& audio_;
  MessageBox& messageBox_;
  MusicFinder& finder_;
  ShowRequest& request_;
};

/// The URL's gain for `request`, and the page's control set to match; a value the show
/// cannot take leaves the default gain and a line in the page.
void applyGainParameter(ShowRequest& request, MessageBox& messageBox);

/// The URL's flashes=limit ticks the flash limit's control and asks the show for the limit; another
/// value gets a line and no limit.
void applyFlashParameter(ShowRequest& request, MessageBox& messageBox);

/// The URL's ?fill ticks the "fill the screen" box: the show then takes the window's shape.
void applyFillParameter(ShowRequest& request);

/// The URL's ?shuffle for `request`: lists then play in a random order, a new one each visit.
void applyShuffleParameter(ShowRequest& request);

}  // namespace morvek
