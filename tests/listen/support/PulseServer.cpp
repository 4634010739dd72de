#include "PulseServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace morvek::listen {

namespace {

using namespace std::chrono_literals;

constexpr auto kServerStarts = 10s;  //!< a loaded machine may take this long
constexpr auto kServerStops = 3s;    //!< then it is killed

bool serverAnswers() { return test::runCommand("timeout 5 pactl info >/dev/null 2>&1").exitCode == 0; }

}  // namespace

PulseServer::PulseServer() {
  const std::filesystem::path runtime = dir_.path() / "pulse";
  const std::filesystem::path home = dir_.path() / "home";
  std::filesystem::create_directories(runtime);
  std::filesystem::create_directories(home);
  const std::filesystem::path clientConfig = dir_.path() / "client.conf";
  std::ofstream(clientConfig) << "autospawn = no\n";
  const std::string socket = (runtime / "native").string();
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", clientConfig.c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);

  const std::string log = "--log-target=file:" + (dir_.path() / "pulse.log").string();
  const std::string protocol = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket;
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Nothing of the user's: neither their configuration nor their runtime folder.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
           "--realtime=no", "--high-priority=no", log.c_str(), protocol.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kServerStarts;
  while (!serverAnswers()) {
    if (std::chrono::steady_clock::now() >= deadline || waitpid(pid_, nullptr, WNOHANG) == pid_) {
      throw std::runtime_error("PulseAudio did not start");
    }
    std::this_thread::sleep_for(100ms);
  }
  if (!loadSink()) throw std::runtime_error("PulseAudio did not load the null sink");
}

PulseServer::~PulseServer() {
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kServerStops;
  while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  unsetenv("PULSE_SERVER");
  unsetenv("PULSE_CLIENTCONFIG");
  unsetenv("PULSE_RUNTIME_PATH");
}

bool PulseServer::loadSink(const std::string& name) {
  const test::CommandResult result = test::runCommand(
      "timeout 5 pactl load-module module-null-sink rate=44100 channels=2 sink_name=" + test::shellQuote(name));
  const std::string module = result.output.substr(0, result.output.find('\n'));
  if (result.exitCode != 0 || module.empty()) return false;
  sinkModules_[name] = module;
  return true;
}

bool PulseServer::unloadSink(const std::string& name) {
  const auto loaded = sinkModules_.find(name);
  if (loaded == sinkModules_.end()) return false;
  if (test::runCommand("timeout 5 pactl unload-module " + test::shellQuote(loaded->second)).exitCode != 0) return false;
  sinkModules_.erase(loaded);
  return true;
}

std::string PulseServer::sources() const { return test::runCommand("timeout 5 pactl list short sources").output; }

std::filesystem::path makeWav(const std::filesystem::path& folder, const std::string& name, const std::string& soxSynth) {
  const std::filesystem::path wav = folder / name;
  if (test::runCommand("sox -V1 -n -r 44100 -c 2 " + test::shellQuote(wav.string()) + " " + soxSynth).exitCode != 0) {
    throw std::runtime_error("cannot make the fixture: " + soxSynth);
  }
  return wav;
}

}  // namespace morvek::listen
