/*
 * Runs a program as a child in a process group of its own, with its output captured in temporary
 * files. running() does the reaping: the first call that finds the child ended stores the result
 * in exitCode_, and waitForExit and the destructor build on that. makeMp3 stands apart and makes
 * audio fixtures in a cache directory per user.
 */
#include "ShowProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Desktop.h"

namespace morvek::e2e {

std::filesystem::path showBinary() { return MORVEK_SHOW_BINARY; }

ShowProcess::ShowProcess(const std::filesystem::path& workingDirectory,
                         const std::map<std::string, std::string>& environment, std::filesystem::path program,
                         std::vector<std::string> arguments) {
  static int counter = 0;
  // The pid keeps parallel test processes apart, the counter several shows within one process.
  const std::string stem = "morvek-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  stderrPath_ = std::filesystem::temp_directory_path() / (stem + ".stderr");
  stdoutPath_ = std::filesystem::temp_directory_path() / (stem + ".stdout");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setpgid(0, 0);
    // Failures before the program runs surface as exit codes: 126 for the directory, 127 for exec.
    // A relative program path is resolved after this change of directory.
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    const int errorFd = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errorFd >= 0) dup2(errorFd, STDERR_FILENO);
    const int outputFd = open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outputFd >= 0) dup2(outputFd, STDOUT_FILENO);
    const int nullFd = open("/dev/null", O_RDWR);
    if (nullFd >= 0) dup2(nullFd, STDIN_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Both sides set the group, so it exists before the parent could signal it, whichever runs
  // first. Once the child has called exec this call fails, which does no harm.
  setpgid(pid_, pid_);
}

ShowProcess::~ShowProcess() {
  if (running()) {
    // The negative pid signals the whole group, so helpers the program started in it die too.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(stderrPath_, ignored);
  std::filesystem::remove(stdoutPath_, ignored);
}

bool ShowProcess::running() {
  // A reaped pid must not be waited for again, so the stored result answers from now on.
  if (exitCode_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // An exit with code 3 is stored as 3, a death by SIGKILL (9) as -9.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> ShowProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The process is checked before the clock, so even a zero timeout looks once.
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

namespace {
std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
}  // namespace

std::string ShowProcess::standardError() const { return contentOf(stderrPath_); }

std::string ShowProcess::standardOutput() const { return contentOf(stdoutPath_); }

std::filesystem::path makeMp3(const std::string& soxSynth) {
  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() / ("morvek-fixtures-" + std::to_string(getuid()));
  std::filesystem::create_directories(cache);
  // Named by a hash of the sox arguments, so the same arguments find the same file again.
  const std::filesystem::path mp3 = cache / (std::to_string(std::hash<std::string>{}(soxSynth)) + ".mp3");
  if (std::filesystem::exists(mp3)) return mp3;

  // The file is built under a name with the pid and moved into place only after lame succeeds. The
  // rename stays within one directory, so a parallel test never finds a half-written MP3 in the
  // cache.
  const std::string stem = (cache / ("part-" + std::to_string(getpid()))).string();
  const std::string command = "sox -n -r 44100 -c 2 " + shellQuote(stem + ".wav") + " " + soxSynth +
                              " && lame --quiet -b 192 " + shellQuote(stem + ".wav") + " " +
                              shellQuote(stem + ".mp3") + " && mv " + shellQuote(stem + ".mp3") + " " +
                              shellQuote(mp3.string());
  const CommandResult result = runCommand(command);
  std::filesystem::remove(stem + ".wav");
  if (result.exitCode != 0) throw std::runtime_error("cannot make the fixture: " + soxSynth);
  return mp3;
}

}  // namespace morvek::e2e
