/// @file OscEndpoint.h
/// @brief Where OSC is heard or sent: a host (a numeric address or a name) and a UDP port.
#pragma once

#include <cstdint>
#include <string>

namespace morvek {

/// Listening only on this machine unless the user names another address: a port on a venue's
/// network that can stop the show is a choice, never a default.
constexpr char kOscDefaultAddress[] = "127.0.0.1";

struct OscEndpoint {
  std::string host;        //!< "127.0.0.1", "0.0.0.0", "::1", "desk.local"
  std::uint16_t port = 0;  //!< 1 to 65535
  bool operator==(const OscEndpoint&) const = default;
};

/// "host:port", with an IPv6 address in brackets, for messages.
inline std::string endpointText(const OscEndpoint& endpoint) {
  const bool bracketed = endpoint.host.find(':') != std::string::npos;
  return (bracketed ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

}  // namespace morvek
