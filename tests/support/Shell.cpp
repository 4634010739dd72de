#include "Shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morvek::test {

CommandResult runCommand(const std::string& command) {
  std::string errorsPath = (std::filesystem::temp_directory_path() / "morvek-test-errors-XXXXXX").string();
  const int errorsFile = mkstemp(errorsPath.data());
  if (errorsFile < 0) throw std::runtime_error("cannot make a temporary file");
  close(errorsFile);

  CommandResult result;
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

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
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
