/// @file OscPacket.h
/// @brief One UDP datagram of OSC read: a message, or a bundle of messages and bundles unpacked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "osc/OscMessages.h"

namespace morvek {

/// One message of a datagram, as the show reads it.
struct OscMessageRead {
  std::string path;   //!< its address, for the line that names a fault
  std::string types;  //!< its type tags without the comma
  DeskMessage message;
};

struct OscPacketRead {
  std::vector<OscMessageRead> messages;  //!< in the order they came, a bundle's in its order
  bool notOsc = false;  //!< the datagram, or a part of it, is not OSC; what came before it stands
};

/// Bundles deeper than this are not OSC that a desk sends; the rest of the datagram is left out.
inline constexpr int kDeepestOscBundle = 8;

/// Reads any bytes: liblo decodes each message, and a bundle (its time tag, then elements, each a
/// size and that many bytes) is unpacked here, every message in it done at once, on arrival.
OscPacketRead readOscPacket(std::span<const std::uint8_t> datagram);

}  // namespace morvek
