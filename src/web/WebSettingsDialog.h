/// @file WebSettingsDialog.h
/// @brief The settings window as HTML in the page, laid out from the template in dialog units, with the page's
/// own music, microphone and gain controls beside it.
#pragma once

#include "app/MessageBox.h"
#include "app/RunSequence.h"
#include "app/SettingsDialog.h"
#include "web/WebAudioPlayer.h"

namespace morvek {

/// Draws the window in the page and feeds the user's keys and clicks to the shared
/// dialog model; run() waits for them without holding the page. A file chosen or
/// dropped meanwhile becomes the music at once, and the microphone the input, so
/// the show starts with what the visitor picked last.
class WebSettingsDialog final : public SettingsDialog {
 public:
  /// `request` is the one the show runs with: its gain is set from the page's control
  /// on OK, before the show reads it for the frames.
  WebSettingsDialog(WebAudioPlayer& audio, MessageBox& messageBox, ShowRequest& request)
      : audio_(audio), messageBox_(messageBox), request_(request) {}

  int run(RunSettings& settings) override;

 private:
  void takeChosenFiles();
  void listenToMicrophone();
  void takeGain();

  WebAudioPlayer& audio_;
  MessageBox& messageBox_;
  ShowRequest& request_;
};

/// The URL's gain for `request`, and the page's control set to match; a value the show
/// cannot take leaves the default gain and a line in the page.
void applyGainParameter(ShowRequest& request, MessageBox& messageBox);

/// The URL's flashes=limit ticks the flash limit's control and asks the show for the limit; another
/// value gets a line and no limit.
void applyFlashParameter(ShowRequest& request, MessageBox& messageBox);

}  // namespace morvek
