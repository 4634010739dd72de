/// @file SessionBus.h
/// @brief A private D-Bus session bus for one test, so that the shows it starts never meet the machine's bus or each other.
#pragma once

#include <string>

#include "Shell.h"

namespace morvek::e2e {

/// A dbus-daemon of its own on a socket in a scratch directory, stopped at the end.
/// DBUS_SESSION_BUS_ADDRESS points at it while it lives.
class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  test::TempDir dir_;
  int pid_ = -1;
  std::string address_;
};

/// What `playerctl -p morvek ARGUMENTS` answers on the test's bus, without its last newline;
/// empty when there is no such player.
std::string playerctl(const std::string& arguments);

}  // namespace morvek::e2e
