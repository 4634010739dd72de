/*
 * Runs a private dbus-daemon for as long as a SessionBus object lives. The constructor writes the
 * configuration, forks the daemon and blocks until its address arrives through a pipe, then
 * exports that address so that processes started afterwards inherit it. playerctl finds the bus
 * through the same variable, which the destructor removes before it stops the daemon.
 */
#include "SessionBus.h"

#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace morvek::e2e {

SessionBus::SessionBus() {
  const std::string config = (dir_ / "session.conf").string();
  // The session bus's rules of the system's own configuration, listening on a socket of ours.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n"
                        << "  <listen>unix:path=" << (dir_ / "bus").string() << "</listen>\n"
                        << "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n</busconfig>\n";
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  // The daemon inherits the pipe's write end across exec and is told its number on the command
  // line.
  const std::string fd = std::to_string(pipeFds[1]);
  const std::string configOption = "--config-file=" + config;
  const std::string printOption = "--print-address=" + fd;
  pid_ = fork();
  if (pid_ == 0) {
    close(pipeFds[0]);
    // Its complaint that it may not raise its file limit is no concern of the tests.
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
    execlp("dbus-daemon", "dbus-daemon", configOption.c_str(), "--nofork", "--nopidfile", printOption.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its own write end before reading. Otherwise a daemon that dies early
  // would never cause an end of file, and the loop below would hang instead of leaving address_
  // empty.
  close(pipeFds[1]);
  // The daemon writes its address once it accepts connections.
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') address_ += c;
  close(pipeFds[0]);
  if (address_.empty()) throw std::runtime_error("dbus-daemon did not start");
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus() {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the daemon, so it has ended before dir_, which holds its socket, is destroyed.
    waitpid(pid_, nullptr, 0);
  }
}

std::string playerctl(const std::string& arguments) {
  std::string output = test::runCommand("playerctl -p morvek " + arguments + " 2>/dev/null").output;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

}  // namespace morvek::e2e
