// What each OSC message asks of the show: the table of /morvek/ addresses and their arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "osc/OscMessages.h"
#include "osc/OscPacket.h"

namespace morvek {
namespace {

/// A message built as a desk sends it, decoded again as the show receives it.
DeskMessage read(const std::string& path, const std::function<void(lo_message)>& addArguments) {
  // The round trip goes through liblo's wire format, so the types and arguments that reach
  // readDeskMessage are in the form a received datagram gives, not the form they were added in.
  const OwnedOscMessage built(lo_message_new());
  addArguments(built.get());
  // With no destination buffer given, liblo allocates one with malloc and puts its length in size,
  // hence the plain free below.
  std::size_t size = 0;
  void* bytes = lo_message_serialise(built.get(), path.c_str(), nullptr, &size);
  int result = 0;
  // liblo copies the arguments into the new message, which is why the buffer can be freed before
  // they are read.
  const OwnedOscMessage received(
      lo_message_deserialise(bytes, size, &result));
  std::free(bytes);
  // This cannot be an ASSERT: those return without a value, and this function has to return a
  // DeskMessage.
  EXPECT_TRUE(received) << path;
  // The type string and the argument array belong to `received`, so they are read while it is
  // still in scope. The address is passed separately because a decoded message does not hold it.
  return readDeskMessage(path, lo_message_get_types(received.get()), lo_message_get_argv(received.get()));
}

// Gives a message without arguments the same signature as the argument builders, so one table
// column can hold both.
void none(lo_message) {}
auto integer(int value) {
  return [value](lo_message m) { lo_message_add_int32(m, value); };
}
auto real(float value) {
  return [value](lo_message m) { lo_message_add_float(m, value); };
}
// The lambda keeps only the pointer, so the text has to outlive it. Every caller passes a string
// literal, which does.
auto text(const char* value) {
  return [value](lo_message m) { lo_message_add_string(m, value); };
}

// These three turn an action, a switch or a gain into the one DeskRequest type, so that each row
// can be compared with a single EXPECT_EQ.
DeskRequest action(PlayerAction wanted) { return wanted; }
DeskRequest setting(SettingChange::Setting which, bool on) { return SettingChange::turn(which, on); }
DeskRequest gain(GainSetting value) { return SettingChange::toGain(value); }

using Kind = DeskMessage::Kind;
using Setting = SettingChange::Setting;

TEST(OscMessages, EachAddressAsksForItsActionOrSetting) {
  struct Case {
    const char* path;
    std::function<void(lo_message)> arguments;
    DeskRequest request;
  };
  // The rows fix which argument types are interchangeable. Gain takes a float, an integer or text
  // holding a number, so integer 2 is expected as 2.0 and text "0.5" as 0.5, while "auto" sets the
  // flag and leaves the value at 1.0. A switch takes 0 or 1 as an integer, a float such as 0.0, or
  // OSC's true, which is a type tag without data.
  const std::vector<Case> cases = {
      {"/morvek/play", none, action(PlayerAction::Play)},
      {"/morvek/pause", none, action(PlayerAction::Pause)},
      {"/morvek/toggle", none, action(PlayerAction::PlayPause)},
      {"/morvek/next", none, action(PlayerAction::Next)},
      {"/morvek/previous", none, action(PlayerAction::Previous)},
      {"/morvek/stop", none, action(PlayerAction::Stop)},
      {"/morvek/next", real(1.0f), action(PlayerAction::Next)},  // a control surface's button pressed
      {"/morvek/gain", real(8.0f), gain({false, 8.0f})},
      {"/morvek/gain", integer(2), gain({false, 2.0f})},
      {"/morvek/gain", text("auto"), gain({true, 1.0f})},
      {"/morvek/gain", text("0.5"), gain({false, 0.5f})},
      {"/morvek/flash-limit", integer(1), setting(Setting::FlashLimit, true)},
      {"/morvek/flash-limit", integer(0), setting(Setting::FlashLimit, false)},
      {"/morvek/picture", integer(1), setting(Setting::Picture, true)},
      {"/morvek/picture", real(0.0f), setting(Setting::Picture, false)},
      {"/morvek/fill", integer(1), setting(Setting::Fill, true)},
      {"/morvek/fill", [](lo_message m) { lo_message_add_true(m); }, setting(Setting::Fill, true)},
  };
  for (const Case& c : cases) {
    const DeskMessage message = read(c.path, c.arguments);
    // The kind is checked as well as the request, and neither check stops the loop, so one run
    // reports every row that fails.
    EXPECT_EQ(message.kind, Kind::Request) << c.path;
    EXPECT_EQ(message.request, c.request) << c.path;
  }
}

TEST(OscMessages, WhatCannotBeReadIsNamedByItsKind) {
  struct Case {
    const char* path;
    std::function<void(lo_message)> arguments;
    Kind kind;
  };
  // Several rows are near misses of accepted ones. Gain 0.1 and 65 fall outside the range, whereas
  // 0.5 and 8 are taken above. Text "1" is refused for a switch although gain reads numbers from
  // text. A trailing slash makes an address unknown, and a second argument is wrong even when each
  // alone would do. For next, 1.0 is a request but 0.0 is ignored without being an error.
  const std::vector<Case> cases = {
      {"/morvek/status", none, Kind::StatusAsked},
      {"/morvek/next", real(0.0f), Kind::Ignored},  // the button let go
      {"/morvek/dance", none, Kind::UnknownAddress},
      {"/other/play", none, Kind::UnknownAddress},
      {"/morvek", none, Kind::UnknownAddress},
      {"/morvek/play/", none, Kind::UnknownAddress},
      {"/morvek/gain", none, Kind::WrongArguments},
      {"/morvek/gain", real(0.1f), Kind::WrongArguments},
      {"/morvek/gain", real(65.0f), Kind::WrongArguments},
      {"/morvek/gain", text("loud"), Kind::WrongArguments},
      {"/morvek/flash-limit", integer(2), Kind::WrongArguments},
      {"/morvek/picture", text("1"), Kind::WrongArguments},
      {"/morvek/fill", none, Kind::WrongArguments},
      {"/morvek/next", text("now"), Kind::WrongArguments},
      {"/morvek/status", integer(1), Kind::WrongArguments},
      {"/morvek/fill", [](lo_message m) { lo_message_add_int32(m, 1), lo_message_add_int32(m, 1); },
       Kind::WrongArguments},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.path, c.arguments).kind, c.kind) << c.path;
  }
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

/// A message's bytes as a desk sends them.
std::vector<std::uint8_t> bytesOf(const std::string& path, const std::function<void(lo_message)>& addArguments) {
  const OwnedOscMessage built(lo_message_new());
  addArguments(built.get());
  std::size_t size = 0;
  void* bytes = lo_message_serialise(built.get(), path.c_str(), nullptr, &size);
  // The bytes are copied out before the free, since the vector does not take over liblo's buffer.
  std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
  std::free(bytes);
  return out;
}

/// "#bundle", a time tag, then each element with its size before it.
std::vector<std::uint8_t> bundleOf(const std::vector<std::vector<std::uint8_t>>& elements) {
  // The name and its zero byte fill 8 bytes, and the time tag the next 8. A tag whose only set bit
  // is the last means "immediately" in OSC.
  std::vector<std::uint8_t> out{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const std::vector<std::uint8_t>& element : elements) {
    // OSC sizes are 32-bit big-endian. The pause message has 20 bytes, 16 for the padded address
    // and 4 for the empty type string, so 0, 0, 0, 20 goes before it.
    const auto size = static_cast<std::uint32_t>(element.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                           static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
    out.insert(out.end(), element.begin(), element.end());
  }
  return out;
}

std::vector<std::string> pathsOf(const OscPacketRead& read) {
  std::vector<std::string> paths;
  for (const OscMessageRead& one : read.messages) paths.push_back(one.path);
  return paths;
}

// The gain message sits in a bundle of its own between the other two, so the expected order shows
// that an inner bundle is unpacked where it stands, not after its neighbours.
TEST(OscPacket, ABundleIsUnpackedInOrderAndBundlesInItToo) {
  const auto pause = bytesOf("/morvek/pause", [](lo_message) {});
  const auto gain = bytesOf("/morvek/gain", [](lo_message m) { lo_message_add_string(m, "auto"); });
  const auto next = bytesOf("/morvek/next", [](lo_message) {});
  const auto data = bundleOf({pause, bundleOf({gain}), next});
  const OscPacketRead read = readOscPacket(data);
  EXPECT_FALSE(read.notOsc);
  EXPECT_EQ(pathsOf(read), (std::vector<std::string>{"/morvek/pause", "/morvek/gain", "/morvek/next"}));
  EXPECT_EQ(read.messages[1].types, "s");
  EXPECT_EQ(read.messages[2].message.request, DeskRequest(PlayerAction::Next));
}

TEST(OscPacket, WhatIsNotOscIsSaidAndWhatCameBeforeItStands) {
  const auto pause = bytesOf("/morvek/pause", [](lo_message) {});
  std::vector<std::uint8_t> deep = pause;
  // The loop runs from 0 up to and including the limit, which wraps the message in one bundle more
  // than kDeepestOscBundle.
  for (int level = 0; level <= kDeepestOscBundle; ++level) deep = bundleOf({deep});
  std::vector<std::uint8_t> cut = bundleOf({pause, pause});
  // The bundle has 16 + 2 * (4 + 20) = 64 bytes, and 61 are left. The second element still
  // announces 20 bytes but only 17 follow, so just the first message is read.
  cut.resize(cut.size() - 3);
  std::vector<std::uint8_t> beyond = bundleOf({});
  // The element claims 100 bytes where only 4 follow, so its size has to be checked against what
  // is left of the datagram.
  beyond.insert(beyond.end(), {0, 0, 0, 100, 0, 0, 0, 0});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::size_t messagesRead;
  };
  // An empty datagram counts as not OSC too. The message cut by 4 bytes keeps its whole padded
  // address and loses exactly its type string.
  const std::vector<Case> cases = {
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, 0},
      {"nothing", {}, 0},
      {"a message cut short", std::vector<std::uint8_t>(pause.begin(), pause.end() - 4), 0},
      {"a bundle's element cut short", cut, 1},
      {"a bundle too deep", deep, 0},
      {"an element that is no message", bundleOf({{0, 0, 0, 0}}), 0},
      {"an element's size beyond the datagram", beyond, 0},
  };
  for (const Case& c : cases) {
    const OscPacketRead read = readOscPacket(c.data);
    EXPECT_TRUE(read.notOsc) << c.what;
    // The count is checked beside notOsc because a failure late in a bundle must not discard the
    // messages read before it.
    EXPECT_EQ(read.messages.size(), c.messagesRead) << c.what;
  }
}

}  // namespace
}  // namespace morvek
