/// @file ShowProcess.h
/// @brief The real morvek binary run as a child process in a working directory of the test's choosing.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Shell.h"

namespace morvek::e2e {

/// Path of the binary under test, set by the build.
std::filesystem::path showBinary();

/// A started process; killed (with its process group) if still running at the end.
class ShowProcess {
 public:
  /// Starts `program` (the show unless told otherwise) in `workingDirectory` with
  /// the test's environment plus `environment`. Standard output and standard error go to files.
  ShowProcess(const std::filesystem::path& workingDirectory, const std::map<std::string, std::string>& environment,
              std::filesystem::path program = showBinary(), std::vector<std::string> arguments = {});
  ~ShowProcess();
  ShowProcess(const ShowProcess&) = delete;
  ShowProcess& operator=(const ShowProcess&) = delete;

  int pid() const { return pid_; }
  bool running();
  /// The exit code once the process has ended, or none on time-out (or when it died of a signal, -signal).
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  /// What it wrote to standard error so far.
  std::string standardError() const;
  /// What it wrote to standard output so far.
  std::string standardOutput() const;

 private:
  int pid_ = -1;
  std::optional<int> exitCode_;
  std::filesystem::path stderrPath_;
  std::filesystem::path stdoutPath_;
};

using test::TempDir;

/// Makes an MP3 with sox and lame: `soxSynth` is what follows `sox -n -r 44100 -c 2 out.wav`
/// (for example "synth 5 sine 5383 vol 0.02"). Cached by content for the test run.
std::filesystem::path makeMp3(const std::string& soxSynth);

/// The MUSIC_FILE name the show opens.
inline constexpr char kMusicFileName[] = "noise004_040930_.mp3";

}  // namespace morvek::e2e
