/// @file main.cpp
/// @brief The desktop program's entry: reads the command line, builds the SDL and FLTK adapters and runs the show once.
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "app/RunSequence.h"
#include "backdrop/BackdropDisplay.h"
#include "backdrop/PictureFile.h"
#include "files/MusicArguments.h"
#include "picture/EmbeddedPicture.h"
#include "fltk/FltkSettingsDialog.h"
#include "mpris/MprisServer.h"
#include "pulse/PulseListener.h"
#include "pulse/PulseSources.h"
#include "sdl/SdlAudioPlayer.h"
#include "sdl/SdlDisplay.h"
#include "sdl/SdlServices.h"
#include "desktop/ShowOptions.h"

namespace {
constexpr int kExitHelped = 0;
constexpr int kExitBadOptions = 2;
constexpr int kExitNoSource = 2;
constexpr int kExitBadPicture = 2;

int listSources() {
  const morvek::SoundSourceList list = morvek::listSoundSources();
  if (!list.failure.empty()) {
    std::fprintf(stderr, "morvek: cannot list the sources: %s\n", list.failure.c_str());
    return kExitNoSource;
  }
  for (const morvek::SoundSource& source : list.sources) {
    std::printf("%s\t%s\n", source.name.c_str(), source.description.c_str());
  }
  return kExitHelped;
}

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
    case ShowAction::ListSources:
      return listSources();
    case ShowAction::Fail:
      // The usage follows the reason, so that a mistyped command shows what it should have been.
      std::fprintf(stderr, "morvek: %s\n\n%s", command.error.c_str(), showUsageText().c_str());
      return kExitBadOptions;
    case ShowAction::Show:
      break;
  }

  // A picture that cannot be shown is refused before anything opens.
  std::optional<morvek::Picture> backdropPicture;
  if (command.backdrop.kind == BackdropChoice::Kind::File) {
    PictureReading reading = readPictureFile(command.backdrop.file);
    if (!reading.picture) {
      std::fprintf(stderr, "morvek: %s\n", pictureRefusal(command.backdrop.file, reading.problem).c_str());
      return kExitBadPicture;
    }
    backdropPicture = std::move(reading.picture);
  }

  // Opened before the settings window: a source that cannot be heard is refused first,
  // and the server has settled on small chunks by the time the show starts.
  std::optional<PulseListener> listener;
  if (!command.listenSource.empty()) {
    listener.emplace(command.listenSource, command.delay);
    const PulseListener::StartResult started = listener->start();
    if (!started.recording) {
      std::fprintf(stderr, "morvek: cannot listen to %s: %s%s\n", listener->sourceLabel().c_str(),
                   started.reason.c_str(), started.unknownSource ? "; morvek --list-sources names them" : "");
      return kExitNoSource;
    }
    std::fprintf(stderr, "morvek: listening to %s\n", started.description.c_str());
  }

  ShowRequest request = command.request;
  // Found on a thread of its own while the show starts: the first track plays as soon as it is
  // found, and a list of a million holds up neither the settings window nor the picture.
  std::optional<BackgroundExpansion> namedMusic;
  if (!command.music.empty()) {
    namedMusic.emplace(command.music);
    request.namedFeed = &*namedMusic;
  }
  // --listen follows sound that has no end: there is no cycle to close the show.
  request.endless = !command.listenSource.empty();
  request.shuffleSeed = std::random_device{}();

  SdlLibrary sdl;
  SdlClock clock;
  SdlMessageBox messageBox;
  // Live sound plays nothing: a show that listens has no player.
  std::optional<SdlAudioPlayer> player;
  if (!listener) player.emplace(command.delay);
  AudioPlayer* playback = player ? &*player : nullptr;
  AudioSource& sound = listener ? static_cast<AudioSource&>(*listener) : *player;
  SdlDisplayToolkit sdlDisplay;
  // Without --background the frames go to SDL untouched.
  std::optional<BackdropDisplay> backdrop;
  if (command.backdrop.kind != BackdropChoice::Kind::None) {
    backdrop.emplace(sdlDisplay, command.backdrop, std::move(backdropPicture),
                     [](const std::string& line) { std::fprintf(stderr, "morvek: %s\n", line.c_str()); });
  }
  DisplayToolkit& display = backdrop ? static_cast<DisplayToolkit&>(*backdrop) : sdlDisplay;
  FltkSettingsDialog settingsDialog;
  DiskMusicFinder musicFinder;
  MprisServer mpris;
  ShowPlatform platform{playback, sound, display, clock, settingsDialog, messageBox, &musicFinder, &mpris,
                        backdrop ? &*backdrop : nullptr};
  return runShow(platform, embeddedPicture(), request);
}
