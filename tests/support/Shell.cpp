/*
 * Runs shell commands, polls conditions and makes scratch directories for tests. A command's
 * standard output comes through a pipe while its errors go to a temporary file, so reading one
 * cannot stall on the other. Callers quote the paths inside their commands with shellQuote, as
 * runCommand does for its own error file. Both polling functions measure on the steady clock, so a
 * change of the system time does not affect them.
 */
#include "Shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace morvek::test {

CommandResult runCommand(const std::string& command) {
  std::string errorsPath = (std::filesystem::temp_directory_path() / "morvek-test-errors-XXXXXX").string();
  // mkstemp writes the chosen name over the X's in place.
  const int errorsFile = mkstemp(errorsPath.data());
  if (errorsFile < 0) throw std::runtime_error("cannot make a temporary file");
  close(errorsFile);

  CommandResult result;
  // The parentheses make the redirection cover a whole chain such as `a && b`, not just its last
  // command.
  const std::string full = "(" + command + ") 2>" + shellQuote(errorsPath);
  if (FILE* pipe = popen(full.c_str(), "r")) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream errors(errorsPath, std::ios::binary);
  result.errors.assign(std::istreambuf_iterator<char>(errors), {});
  std::filesystem::remove(errorsPath);
  return result;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // The condition is asked before the clock, so even a zero timeout gives it one chance.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds span, std::chrono::milliseconds every) {
  const auto end = std::chrono::steady_clock::now() + span;
  do {
    if (!condition()) return false;
    std::this_thread::sleep_for(every);
  } while (std::chrono::steady_clock::now() < end);
  // One last look after the final sleep covers the end of the span.
  return condition();
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // The quote is closed, an escaped one added and the quoting reopened: it's becomes
      // 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvek-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace morvek::test
