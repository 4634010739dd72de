#include "PulseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvek::listen {

namespace {

using namespace std::chrono_literals;

constexpr auto kServerStarts = 10s;  //!< a loaded machine may take this long
constexpr auto kProgramStops = 3s;   //!< then it is killed

/// A socket's file appears when its server binds it, a moment before the server listens; a
/// client that comes in between is refused, and WirePlumber, refused by the bus, turns off
/// the choosing of default outputs for good. So a socket counts as up once it accepts.
bool acceptsConnections(const std::filesystem::path& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = socketPath.string();
  if (name.size() >= sizeof address.sun_path) return false;
  name.copy(address.sun_path, name.size());
  const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return false;
  const bool accepted = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(client);
  return accepted;
}

/// WirePlumber has made the metadata that holds the default output, on the graph whose socket is in `runtime`.
bool hasDefaultMetadata(const std::filesystem::path& runtime) {
  return test::runCommand("XDG_RUNTIME_DIR=" + test::shellQuote(runtime.string()) +
                          " timeout 5 pw-cli ls Metadata 2>/dev/null | grep -q 'metadata.name = \"default\"'")
             .exitCode == 0;
}

bool serverAnswers() { return test::runCommand("timeout 5 pactl info >/dev/null 2>&1").exitCode == 0; }

std::string defaultSink() {
  const std::string info = test::runCommand("timeout 5 pactl info 2>/dev/null").output;
  constexpr std::string_view kLabel = "Default Sink: ";
  const std::size_t at = info.find(kLabel);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kLabel.size();
  return info.substr(start, info.find('\n', start) - start);
}

}  // namespace

std::string serverName(ServerKind kind) { return kind == ServerKind::kPipeWire ? "pipewire" : "pulseaudio"; }

LabProcess::LabProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                       const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& setting : environment) envp.push_back(const_cast<char*>(setting.c_str()));
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Only what is given: nothing of the user's session reaches the lab.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

LabProcess::~LabProcess() {
  if (pid_ <= 0 || exited()) return;
  kill(pid_, SIGTERM);
  if (test::waitUntil([this] { return exited(); }, kProgramStops)) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool LabProcess::exited() {
  if (pid_ <= 0) return true;
  if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
  pid_ = -1;
  return true;
}

PulseServer::PulseServer(ServerKind kind) : kind_(kind) {
  const std::filesystem::path runtime = dir_.path() / "run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  std::filesystem::create_directories(dir_.path() / "home");
  const std::filesystem::path clientConfig = dir_.path() / "client.conf";
  // The clients' cookie too is the lab's own, not one that parallel tests would all make in $HOME.
  std::ofstream(clientConfig) << "autospawn = no\ncookie-file = " << (dir_.path() / "cookie").string() << "\n";
  // pipewire-pulse puts its socket there, and PulseAudio is told to.
  setenv("PULSE_SERVER", ("unix:" + (runtime / "pulse" / "native").string()).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", clientConfig.c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", (dir_.path() / "client").c_str(), 1);

  if (kind == ServerKind::kPipeWire) {
    startPipeWire();
  } else {
    startPulseAudio();
  }
  if (!test::waitUntil(serverAnswers, kServerStarts)) {
    throw std::runtime_error(serverName(kind) + " did not start\n" + logs());
  }
  if (!loadSink()) throw std::runtime_error(serverName(kind) + " did not load the null sink\n" + logs());
  if (!setDefaultSink(kSink)) throw std::runtime_error(serverName(kind) + " did not take the default sink\n" + logs());
}

void PulseServer::startPulseAudio() {
  const std::filesystem::path home = dir_.path() / "home";
  const std::filesystem::path runtime = dir_.path() / "run";
  std::filesystem::create_directories(runtime / "pulse");
  const char* path = std::getenv("PATH");
  programs_.push_back(std::make_unique<LabProcess>(
      std::vector<std::string>{"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                               "--use-pid-file=no", "--realtime=no", "--high-priority=no",
                               "--log-target=file:" + (dir_.path() / "pulse.log").string(),
                               "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                                   (runtime / "pulse" / "native").string()},
      std::vector<std::string>{std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + home.string(),
                               "XDG_CONFIG_HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string()},
      dir_.path() / "pulse.log"));
}

void PulseServer::startPipeWire() {
  const std::filesystem::path home = dir_.path() / "home";
  const std::filesystem::path runtime = dir_.path() / "run";
  const std::filesystem::path bus = dir_.path() / "bus";
  const char* path = std::getenv("PATH");
  const std::vector<std::string> environment{
      std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + home.string(),
      // Said outright, although they follow from HOME: WirePlumber keeps the chosen default
      // output under the state folder, and no two labs may share one.
      "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_STATE_HOME=" + (home / ".local" / "state").string(),
      "XDG_DATA_HOME=" + (home / ".local" / "share").string(), "XDG_RUNTIME_DIR=" + runtime.string(),
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.string()};
  // The session manager of the lab takes none of the machine's sound cards, cameras or
  // Bluetooth devices: its only outputs are the null sinks of the tests.
  const std::filesystem::path config = home / ".config" / "wireplumber";
  std::filesystem::create_directories(config / "main.lua.d");
  std::filesystem::create_directories(config / "bluetooth.lua.d");
  std::ofstream(config / "main.lua.d" / "51-lab.lua")
      << "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n";
  std::ofstream(config / "bluetooth.lua.d" / "51-lab.lua") << "bluez_monitor.enabled = false\n";
  const auto start = [&](std::vector<std::string> command, const std::string& log) {
    programs_.push_back(std::make_unique<LabProcess>(command, environment, dir_.path() / log));
  };
  // A session bus of its own, which WirePlumber needs; then the graph, its session manager,
  // and the PulseAudio protocol that the show and pactl speak.
  start({"/usr/bin/dbus-daemon", "--session", "--address=unix:path=" + bus.string(), "--nofork", "--nopidfile"},
        "dbus.log");
  if (!test::waitUntil([&] { return acceptsConnections(bus); }, kServerStarts)) {
    throw std::runtime_error("the session bus did not start\n" + logs());
  }
  start({"/usr/bin/pipewire"}, "pipewire.log");
  if (!test::waitUntil([&] { return acceptsConnections(runtime / "pipewire-0"); }, kServerStarts)) {
    throw std::runtime_error("pipewire did not start\n" + logs());
  }
  start({"/usr/bin/wireplumber"}, "wireplumber.log");
  // Started together with WirePlumber, pipewire-pulse 0.3.65 came up before the "default" metadata in about one
  // lab of a hundred, and then passed none of that metadata's later changes to its clients: a new client read the
  // new default output, but none connected already heard that it had changed. On a desktop the first client
  // starts pipewire-pulse, well after the session manager; the lab waits for the metadata likewise.
  if (!test::waitUntil([&] { return hasDefaultMetadata(runtime); }, kServerStarts)) {
    throw std::runtime_error("WirePlumber did not make its default metadata\n" + logs());
  }
  start({"/usr/bin/pipewire-pulse"}, "pipewire-pulse.log");
}

PulseServer::~PulseServer() {
  while (!programs_.empty()) programs_.pop_back();
  unsetenv("PULSE_SERVER");
  unsetenv("PULSE_CLIENTCONFIG");
  unsetenv("PULSE_RUNTIME_PATH");
}

std::string PulseServer::logs() const {
  std::ostringstream text;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.path().extension() != ".log") continue;
    text << "--- " << entry.path().filename().string() << "\n" << std::ifstream(entry.path()).rdbuf() << "\n";
  }
  return text.str();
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

bool PulseServer::setDefaultSink(const std::string& name) {
  // PipeWire's session manager takes the choice a moment later, and refuses it while it is
  // still starting or has not seen the new sink yet: asked again until it holds.
  return test::waitUntil(
      [&] {
        test::runCommand("timeout 5 pactl set-default-sink " + test::shellQuote(name) + " 2>/dev/null");
        return defaultSink() == name;
      },
      kServerStarts);
}

std::string PulseServer::monitorDescription(const std::string& sink) const {
  return kind_ == ServerKind::kPipeWire ? "Monitor of " + sink + " Audio/Sink sink" : "Monitor of Null Output";
}

bool PulseServer::sinkPlays(const std::string& name) const {
  // pactl's short list: index, name, driver, sample spec, state, tab-separated.
  const std::string sinks = test::runCommand("timeout 5 pactl list short sinks").output;
  for (std::size_t start = 0; start < sinks.size();) {
    const std::size_t end = std::min(sinks.find('\n', start), sinks.size());
    const std::string line = sinks.substr(start, end - start);
    const std::size_t nameAt = line.find('\t') + 1;
    if (nameAt != 0 && line.compare(nameAt, name.size() + 1, name + "\t") == 0 && line.ends_with("\tRUNNING")) return true;
    start = end + 1;
  }
  return false;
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
