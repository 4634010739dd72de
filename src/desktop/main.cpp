/// @file main.cpp
/// @brief The desktop program's entry: reads the command line, builds the SDL and FLTK adapters and runs the show once.
#include <cstdio>
#include <cstdlib>
#include <memory>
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
#include "osc/OscDesk.h"
#include "pulse/PulseListener.h"
#include "pulse/PulseSources.h"
#include "sdl/SdlAudioPlayer.h"
#include "sdl/SdlDisplay.h"
#include "x11/XMonitors.h"
#include "sdl/SdlServices.h"
#include "desktop/ShowOptions.h"

namespace {
constexpr int kExitHelped = 0;
constexpr int kExitBadOptions = 2;
constexpr int kExitNoSource = 2;
constexpr int kExitNoPort = 2;
constexpr int kExitNoMonitor = 2;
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

int listScreens() {
  const morvek::MonitorList list = morvek::listMonitors();
  if (!list.failure.empty()) {
    std::fprintf(stderr, "morvek: cannot list the monitors: %s\n", list.failure.c_str());
    return kExitNoMonitor;
  }
  for (std::size_t i = 0; i < list.monitors.size(); ++i) {
    const morvek::Monitor& monitor = list.monitors[i];
    std::printf("%zu\t%s\t%s\n", i, morvek::monitorGeometry(monitor).c_str(), monitor.name.c_str());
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
    case ShowAction::ListScreens:
      return listScreens();
    case ShowAction::Fail:
      // The usage follows the reason, so that a mistyped command shows what it should have been.
      std::fprintf(stderr, "morvek: %s\n\n%s", command.error.c_str(), showUsageText().c_str());
      return kExitBadOptions;
    case ShowAction::Show:
      break;
  }

  // The monitor is found before anything opens, so that one that is not there is refused first.
  // A monitor of another X screen than DISPLAY's moves the settings window and the show there.
  std::optional<Monitor> monitor;
  if (command.screen) {
    const MonitorList list = listMonitors();
    if (!list.failure.empty()) {
      std::fprintf(stderr, "morvek: cannot find monitor %d: %s\n", *command.screen, list.failure.c_str());
      return kExitNoMonitor;
    }
    if (static_cast<std::size_t>(*command.screen) >= list.monitors.size()) {
      std::fprintf(stderr, "morvek: %s\n", missingMonitorText(*command.screen, list.monitors).c_str());
      return kExitNoMonitor;
    }
    monitor = list.monitors[static_cast<std::size_t>(*command.screen)];
    if (monitor->xScreen != list.monitors.front().xScreen) {
      setenv("DISPLAY", displayOnScreen(std::getenv("DISPLAY"), monitor->xScreen).c_str(), 1);
      // SDL 2's RandR list holds every X screen's outputs at once and opens a window on the first
      // whose bounds hold it, screen 0's as often as not; without RandR it sees DISPLAY's screen alone.
      setenv("SDL_VIDEO_X11_XRANDR", "0", 1);
    }
  }

  // Bound before any window opens: a port that is taken is refused first, and no desk's message
  // is lost to a port that opens late. Without --osc no port is opened at all.
  std::unique_ptr<OscDesk> desk;
  if (command.osc) {
    OscDesk::Opened opened = OscDesk::open(*command.osc, command.oscReply);
    if (!opened.desk) {
      std::fprintf(stderr, "morvek: %s\n", opened.failure.c_str());
      return kExitNoPort;
    }
    desk = std::move(opened.desk);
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
  SdlDisplayToolkit sdlDisplay(monitor);
  // Without --background the frames go to SDL untouched.
  std::optional<BackdropDisplay> backdrop;
  if (command.backdrop.kind != BackdropChoice::Kind::None) {
    backdrop.emplace(sdlDisplay, command.backdrop, std::move(backdropPicture),
                     [](const std::string& line) { std::fprintf(stderr, "morvek: %s\n", line.c_str()); });
  }
  DisplayToolkit& display = backdrop ? static_cast<DisplayToolkit&>(*backdrop) : sdlDisplay;
  std::optional<FltkSettingsDialog::Place> dialogPlace;
  if (monitor) dialogPlace = FltkSettingsDialog::Place{monitor->x, monitor->y, monitor->width, monitor->height};
  FltkSettingsDialog settingsDialog(dialogPlace);
  DiskMusicFinder musicFinder;
  MprisServer mpris;
  ShowPlatform platform{playback, sound, display, clock, settingsDialog, messageBox, &musicFinder, &mpris,
                        backdrop ? &*backdrop : nullptr, desk.get()};
  return runShow(platform, embeddedPicture(), request);
}
