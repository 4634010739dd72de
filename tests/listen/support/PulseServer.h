/// @file PulseServer.h
/// @brief A private sound server that speaks PulseAudio's protocol (PulseAudio itself, or
/// PipeWire with pipewire-pulse), with a null sink as its default output, for one test process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shell.h"

namespace morvek::listen {

/// The two servers a Linux desktop plays its sound through.
enum class ServerKind { kPulseAudio, kPipeWire };

/// For test names: "pulseaudio" or "pipewire".
std::string serverName(ServerKind kind);

/// One program of the lab, started by fork and exec with exactly the environment given,
/// and stopped by its PID: asked first, then killed when it does not end in a few seconds.
class LabProcess {
 public:
  LabProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             const std::filesystem::path& log);
  ~LabProcess();
  LabProcess(const LabProcess&) = delete;
  LabProcess& operator=(const LabProcess&) = delete;
  bool exited();  //!< it has ended already (and is reaped)

 private:
  pid_t pid_ = -1;
};

/// A sound server of its own: its runtime, configuration and (for PipeWire) session bus are
/// private, it loads nothing of the user's, and it never spawns by itself. Its default output
/// is the null sink kSink. While it lives, PULSE_SERVER and PULSE_CLIENTCONFIG point this
/// process and its children at it; at the end every program of it is stopped by its PID.
class PulseServer {
 public:
  static constexpr char kSink[] = "lab";             //!< the null sink's name
  static constexpr char kMonitor[] = "lab.monitor";  //!< its monitor, a source
  explicit PulseServer(ServerKind kind = ServerKind::kPulseAudio);
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  ServerKind kind() const { return kind_; }
  /// Loads a null sink of that name (again); false when the server refused.
  bool loadSink(const std::string& name = kSink);
  /// Unloads it; its monitor goes with it.
  bool unloadSink(const std::string& name = kSink);
  /// Makes that sink the default output, and waits until the server says it is.
  bool setDefaultSink(const std::string& name);
  /// The sink is running: a player's sound flows through it now.
  bool sinkPlays(const std::string& name = kSink) const;
  /// What the server calls the monitor of a null sink named `sink`, as --list-sources shows it.
  std::string monitorDescription(const std::string& sink = kSink) const;
  /// pactl's text for the server's sources, for failure messages.
  std::string sources() const;
  /// The programs' log files, for the message when the server does not come up or does not do what it was told.
  std::string logs() const;

 private:
  void startPulseAudio();
  void startPipeWire();

  ServerKind kind_;
  test::TempDir dir_;
  std::vector<std::unique_ptr<LabProcess>> programs_;  //!< in starting order; stopped in reverse
  std::map<std::string, std::string> sinkModules_;  //!< pactl's index of each loaded null sink, by its name
};

/// Makes a stereo 44,100 Hz WAV with sox: `soxSynth` is what follows `sox -n -r 44100 -c 2 out.wav`.
std::filesystem::path makeWav(const std::filesystem::path& folder, const std::string& name, const std::string& soxSynth);

}  // namespace morvek::listen
