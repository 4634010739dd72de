/// @file main.cpp
/// @brief The desktop program's entry: reads the command line, builds the SDL and FLTK adapters and runs the show once.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/RunSequence.h"
#include "picture/EmbeddedPicture.h"
#include "platform/FltkSettingsDialog.h"
#include "platform/SdlAudioPlayer.h"
#include "platform/SdlDisplay.h"
#include "platform/SdlServices.h"
#include "platform/ShowOptions.h"

namespace {
constexpr int kExitHelped = 0;
constexpr int kExitBadOptions = 2;
}  // namespace

int main(int argc, char** argv) {
  using namespace morvek;
  // Help, version and bad options are answered before anything opens the display or the sound.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const ShowCommand command = parseShowCommandLine(arguments);
  switch (command.action) {
    case ShowAction::ShowHelp:
      std::fputs(showUsageText().c_str(), stdout);
      return kExitHelped;
    case ShowAction::ShowVersion:
      std::printf("morvek %s\n", MORVEK_VERSION);
      return kExitHelped;
    case ShowAction::Fail:
      std::fprintf(stderr, "morvek: %s\nTry 'morvek --help' for more information.\n", command.error.c_str());
      return kExitBadOptions;
    case ShowAction::Show:
      break;
  }

  SdlLibrary sdl;
  SdlClock clock;
  SdlMessageBox messageBox;
  SdlAudioPlayer audio;
  SdlDisplayToolkit display;
  FltkSettingsDialog settingsDialog;
  ShowPlatform platform{audio, display, clock, settingsDialog, messageBox};
  return runShow(platform, embeddedPicture(), command.request);
}
