/// @file PulseServer.h
/// @brief A private PulseAudio server with a null sink, for one test process, and what plays into it.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "Shell.h"

namespace morvek::listen {

/// A PulseAudio daemon of its own: its runtime and configuration folders are private, it
/// loads nothing of the user's, and it never spawns by itself. While it lives, PULSE_SERVER
/// and PULSE_CLIENTCONFIG point this process and its children at it; at the end the daemon
/// is stopped by its PID.
class PulseServer {
 public:
  static constexpr char kSink[] = "lab";                 //!< the null sink's name
  static constexpr char kMonitor[] = "lab.monitor";      //!< its monitor, a source
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  /// Loads a null sink of that name (again); false when the server refused.
  bool loadSink(const std::string& name = kSink);
  /// Unloads it; its monitor goes with it.
  bool unloadSink(const std::string& name = kSink);
  /// pactl's text for the server's sources, for failure messages.
  std::string sources() const;

 private:
  test::TempDir dir_;
  int pid_ = -1;
  std::map<std::string, std::string> sinkModules_;  //!< pactl's index of each loaded null sink, by its name
};

/// Makes a stereo 44,100 Hz WAV with sox: `soxSynth` is what follows `sox -n -r 44100 -c 2 out.wav`.
std::filesystem::path makeWav(const std::filesystem::path& folder, const std::string& name, const std::string& soxSynth);

}  // namespace morvek::listen
