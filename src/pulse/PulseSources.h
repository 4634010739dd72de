/// @file PulseSources.h
/// @brief The sound server's sources (monitors and microphones) by name and description.
#pragma once

#include <string>
#include <vector>

namespace morvek {

/// The sound server's own name for the monitor of whichever output is the default.
inline constexpr char kDefaultMonitor[] = "@DEFAULT_MONITOR@";

struct SoundSource {
  std::string name;         //!< what `--listen=NAME` takes, e.g. "alsa_output.pci.analog-stereo.monitor"
  std::string description;  //!< what people read, e.g. "Monitor of Built-in Audio"
};

struct SoundSourceList {
  std::vector<SoundSource> sources;  //!< in the server's order
  std::string failure;               //!< why there is no list; empty when there is one
};

/// Asks the running sound server (never one started for the asking), waiting a few seconds at most.
SoundSourceList listSoundSources();

}  // namespace morvek
