/// @file Shell.h
/// @brief Shell commands and scratch directories for the tests that drive real programs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace morvek::test {

/// The result of a shell command: its exit code (-1 when it did not exit normally) and output.
struct CommandResult {
  int exitCode = -1;
  std::string output;  //!< standard output, bytes as written
  std::string errors;  //!< standard error
};

/// Runs `command` through /bin/sh and waits for it.
CommandResult runCommand(const std::string& command);

/// Quotes a string for /bin/sh.
std::string shellQuote(const std::string& text);

/// Asks `condition` every `every` until it holds or `timeout` passes; whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every = std::chrono::milliseconds(50));

/// Asks `condition` every `every` for `span`; whether it held every time. For what must not
/// happen: a quiet stretch is the state looked at, not a pause before looking.
bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds span,
              std::chrono::milliseconds every = std::chrono::milliseconds(50));

/// A scratch directory of its own, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace morvek::test
