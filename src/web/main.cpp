/// @file main.cpp
/// @brief The web page's entry: the browser adapters and the URL's gain, shuffle and fill, the show run once, and how it
/// ended.
#include "app/RunSequence.h"
#include "picture/EmbeddedPicture.h"
#include "web/WebAudioPlayer.h"
#include "web/WebBackdrop.h"
#include "web/WebDisplay.h"
#include "web/WebMusicFinder.h"
#include "web/WebPlayerControls.h"
#include "web/WebServices.h"
#include "web/WebSettingsDialog.h"

int main() {
  using namespace morvek;
  int exitCode = kExitFailed;
  {
    WebClock clock;
    WebMessageBox messageBox;
    WebAudioPlayer audio;
    WebDisplayToolkit canvas;
    // The picture behind the band, as the page's control has it when the show opens.
    WebBackdropDisplay display(canvas, messageBox);
    // The settings window sets the gain, the flash limit and fill from their controls on OK; the show reads them as the
    // frames begin.
    WebMusicFinder musicFinder;
    ShowRequest request;
    applyGainParameter(request, messageBox);
    applyFlashParameter(request, messageBox);
    applyShuffleParameter(request);
    applyFillParameter(request);
    WebSettingsDialog settingsDialog(audio, messageBox, musicFinder, request);
    WebPlayerControls playerControls;
    ShowPlatform platform{&audio, audio, display, clock, settingsDialog, messageBox, &musicFinder, &playerControls};
    platform.trackObserver = &display;
    exitCode = runShow(platform, embeddedPicture(), request);
  }  // the audio context and the canvas are gone before the page says so
  reportExit(exitCode);
  return exitCode;
}
