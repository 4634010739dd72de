/// @file main.cpp
/// @brief The desktop program's entry: builds the SDL and FLTK adapters and runs the show once.
#include "app/RunSequence.h"
#include "picture/EmbeddedPicture.h"
#include "platform/FltkSettingsDialog.h"
#include "platform/SdlAudioPlayer.h"
#include "platform/SdlDisplay.h"
#include "platform/SdlServices.h"

int main() {
  using namespace morvek;
  SdlLibrary sdl;
  SdlClock clock;
  SdlMessageBox messageBox;
  SdlAudioPlayer audio;
  SdlDisplayToolkit display;
  FltkSettingsDialog settingsDialog;
  ShowPlatform platform{audio, display, clock, settingsDialog, messageBox};
  return runShow(platform, embeddedPicture());
}
