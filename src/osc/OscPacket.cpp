/// @file OscPacket.cpp
/// @brief Bundles unpacked and each message decoded with liblo.
#include "osc/OscPacket.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace morvek {

namespace {

constexpr char kBundleTag[] = "#bundle";  // with its terminating zero, the first 8 bytes of a bundle
constexpr std::size_t kBundleHead = 16;   // the tag and the time tag


std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

/// False when `data` is not OSC.
bool readMessage(std::span<const std::uint8_t> data, OscPacketRead& read) {
  int result = 0;
  // liblo decodes a copy of its own; its API only lacks the const.
  const OwnedOscMessage message(lo_message_deserialise(const_cast<std::uint8_t*>(data.data()), data.size(), &result));
  if (!message) return false;
  // A message that liblo decoded starts with its address, ended by a zero within the message.
  const auto* text = reinterpret_cast<const char*>(data.data());
  OscMessageRead one;
  one.path.assign(text, strnlen(text, data.size()));
  if (const char* types = lo_message_get_types(message.get())) one.types = types;
  one.message = readDeskMessage(one.path, one.types, lo_message_get_argv(message.get()));
  read.messages.push_back(std::move(one));
  return true;
}

/// False when `data`, or a part of it, is not OSC.
bool readElement(std::span<const std::uint8_t> data, int depth, OscPacketRead& read) {
  if (data.size() < sizeof kBundleTag || std::memcmp(data.data(), kBundleTag, sizeof kBundleTag) != 0) {
    return readMessage(data, read);
  }
  if (depth >= kDeepestOscBundle || data.size() < kBundleHead) return false;
  for (std::size_t at = kBundleHead; at < data.size();) {
    if (data.size() - at < 4) return false;
    const std::uint32_t length = bigEndian32(data.data() + at);
    at += 4;
    if (length > data.size() - at || length % 4 != 0) return false;
    if (!readElement(data.subspan(at, length), depth + 1, read)) return false;
    at += length;
  }
  return true;
}

}  // namespace

OscPacketRead readOscPacket(std::span<const std::uint8_t> datagram) {
  OscPacketRead read;
  read.notOsc = !readElement(datagram, 0, read);
  return read;
}

}  // namespace morvek
