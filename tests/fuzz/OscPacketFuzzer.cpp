// libFuzzer target: the OSC datagram reader on any bytes, as anyone on the network can send them.
//
// What must hold for every input, besides the sanitizers finding nothing: only an address under
// /morvek/ asks the show for anything, and a datagram read without fault and without a message
// is a bundle (of none).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "osc/OscPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvek;
  const OscPacketRead read = readOscPacket(std::span(data, size));
  for (const OscMessageRead& one : read.messages) {
    const bool asks = one.message.kind == DeskMessage::Kind::Request || one.message.kind == DeskMessage::Kind::StatusAsked;
    if (asks && !one.path.starts_with("/morvek/")) std::abort();
  }
  const bool bundle = size >= 8 && std::memcmp(data, "#bundle", 8) == 0;
  if (!read.notOsc && read.messages.empty() && !bundle) std::abort();
  return 0;
}
