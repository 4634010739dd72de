/// @file ShowOptions.h
/// @brief The command line of morvek: the music to show, the gain, and the help and version texts.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunSequence.h"
#include "osc/OscEndpoint.h"
#include "backdrop/Backdrop.h"
#include "pulse/PulseSources.h"

namespace morvek {

enum class ShowAction { Show, ShowHelp, ShowVersion, ListSources, ListScreens, Fail };

struct ShowCommand {
  ShowAction action = ShowAction::Fail;
  ShowRequest request;  //!< meaningful for Show
  std::string listenSource;  //!< for Show: empty to play music, else the source to follow (maybe kDefaultMonitor)
  std::vector<std::string> music;  //!< for Show: the MUSIC named, files, folders and playlists, in order
  std::chrono::milliseconds delay{0};  //!< for Show: how much later than heard each frame shows the sound
  std::optional<OscEndpoint> osc;       //!< for Show: where to listen for OSC; none opens no port
  std::optional<OscEndpoint> oscReply;  //!< for Show, with osc: the desk told the status at every change
  std::optional<int> screen;            //!< for Show: the monitor, from 0, for the settings window and the show
  BackdropChoice backdrop;  //!< for Show: the picture behind the band, if any
  std::string error;    //!< one line, for Fail
};

/// `arguments` excludes the program name. Options may come before or after the music,
/// as `--name value` or `--name=value`; `--` ends the options. Reads no file and opens no device.
ShowCommand parseShowCommandLine(std::span<const std::string_view> arguments);

std::string showUsageText();

}  // namespace morvek
