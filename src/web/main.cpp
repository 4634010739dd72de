/// @file main.cpp
/// @brief The web page's entry: the browser adapters and the URL's gain, the show run once, and how it ended.
#include "app/RunSequence.h"
#include "picture/EmbeddedPicture.h"
#include "web/WebAudioPlayer.h"
#include "web/WebDisplay.h"
#include "web/WebServices.h"
#include "web/WebSettingsDialog.h"

int main() {
  using namespace morvek;
  int exitCode = kExitFailed;
  {
    WebClock clock;
    WebMessageBox messageBox;
    WebAudioPlayer audio;
    WebDisplayToolkit display;
    // The settings window sets the gain and the flash limit from their controls on OK; the show reads it as the frames begin.
    ShowRequest request;
    applyGainParameter(request, messageBox);
    applyFlashParameter(request, messageBox);
    WebSettingsDialog settingsDialog(audio, messageBox, request);
    ShowPlatform platform{audio, display, clock, settingsDialog, messageBox};
    exitCode = runShow(platform, embeddedPicture(), request);
  }  // the audio context and the canvas are gone before the page says so
  reportExit(exitCode);
  return exitCode;
}
