/// @file RunSequence.h
/// @brief The whole show: start-up in its fixed order, the frame loop and shutdown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/AudioPlayer.h"
#include "app/AudioSource.h"
#include "app/Clock.h"
#include "app/DisplayConsole.h"
#include "app/MessageBox.h"
#include "tracks/MusicFinder.h"
#include "app/PlayerControls.h"
#include "app/SettingsDialog.h"
#include "app/TrackObserver.h"
#include "app/ShowDesk.h"
#include "effect/FrameGeometry.h"
#include "effect/ShowCycle.h"
#include "tracks/TrackList.h"
#include "analysis/SpectrumGain.h"

namespace morvek {

constexpr char MUSIC_FILE[] = "noise004_040930_.mp3";  //!< opened from the current directory
constexpr char kWindowTitle[] = "morvek";
constexpr int kShowWidth = kClassicFrameWidth;  //!< the window's width, and the frame's without fill
constexpr int kShowHeight = kFrameHeight;

constexpr char kEngineMessage[] = "BASS version 1.8 was not loaded";
constexpr char kEngineCaption[] = "Incorrect BASS.DLL";
constexpr char kErrorCaption[] = "morvek";
/// Why a show without a player refuses a file.
constexpr char kNotPlayingFiles[] = "the show is listening, not playing a file";

/// Process exit codes.
constexpr int kExitShowEnded = 0;
constexpr int kExitCancelled = 1;
constexpr int kExitFailed = 2;  //!< wrong audio engine, a named music file that cannot play, or a display that failed

/// The services the show runs on; main hands in the real ones, tests fakes.
struct ShowPlatform {
  /// Plays the music; null for a show of live sound, which plays no file and refuses those it is given.
  AudioPlayer* player;
  AudioSource& sound;  //!< what the frames are drawn from: the player's music, or the live sound
  DisplayToolkit& display;
  Clock& clock;
  SettingsDialog& settingsDialog;
  MessageBox& messageBox;
  MusicFinder* musicFinder = nullptr;  //!< reads dropped folders and playlists; without one a dropped name is a track
  /// Controls outside the window, for a list and for live sound; the default show has none.
  PlayerControls* playerControls = nullptr;
  /// Told of the music that starts to play; none is needed.
  TrackObserver* trackObserver = nullptr;
  /// A desk that steers the show from outside (OSC): the player's actions, as the keys take them
  /// in each kind of show, and the settings that may change while it runs. None by default.
  ShowDesk* desk = nullptr;
};

/// What the user asked the show for, before the settings window.
struct ShowRequest {
  std::string musicFile = MUSIC_FILE;
  bool musicNamed = false;  //!< named by the user, who wants that file: one that cannot play is refused
  GainSetting gain;         //!< applied to every fresh capture
  bool flashLimit = false;  //!< keep every frame within the flash limit (FlashLimiter)
  /// The named music as tracks, for a show that lasts the music: each track once, in order;
  /// empty with `musicNamed` stands for `musicFile` alone. Without `musicNamed` these are the
  /// tracks a settings window lets the user choose beside it (the page's), read after it closes;
  /// one that cannot be played is said in a line, and with none the music opened before plays.
  std::vector<Track> tracks{};
  std::vector<std::string> problems{};  //!< what of the named music could not become a track, one line each
  /// With `musicNamed`, the named music still being found, in place of `tracks` and `problems`:
  /// the first track plays as soon as it is found, and the rest join the list as they come.
  MusicFeed* namedFeed = nullptr;
  bool shuffle = false;               //!< lists play in a random order, a new one each pass
  std::uint64_t shuffleSeed = 0;
  bool endless = false;  //!< no cycle: the show follows live sound until Escape
  /// The frames take the shape of the window or screen (fillWidthFor its viewSize), and follow
  /// it from the next frame when it changes; without, the classic 1024 x 768, letterboxed.
  bool fill = false;
};

/// The line that says why a file the user gave cannot be the music.
std::string cannotPlay(const std::string& file, const MusicStatus& status);
/// The same for a track, with where its playlist named it.
std::string cannotPlay(const Track& track, const MusicStatus& status);

/// The line said as a list's track starts: "track 2 of 10: name.ogg", or with the track's tags
/// "track 2 of 10: Title — Artist".
std::string trackLine(std::size_t number, std::size_t count, const std::string& name, const TrackTags& tags = {});

/// Runs the show once, on the calling thread, and returns the exit code.
/// `pictureFile` is the PCX picture that picture mode shows.
int runShow(ShowPlatform& platform, std::span<const std::uint8_t> pictureFile, const ShowRequest& request = {});

}  // namespace morvek
