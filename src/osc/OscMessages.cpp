/// @file OscMessages.cpp
/// @brief The table of /morvek/ addresses and the arguments each one takes.
#include "osc/OscMessages.h"

#include <array>
#include <optional>
#include <string_view>

namespace morvek {

namespace {

// Turns one decoded address and its arguments into a DeskMessage, without keeping state.
// readDeskMessage strips the prefix and looks the rest up among the actions, then the switches,
// then gain and status. Once a name matches, that branch decides the result, so bad arguments
// never fall through to an unknown address. The helpers return nullopt for arguments they refuse,
// which becomes WrongArguments.
constexpr std::string_view kPrefix = "/morvek/";

struct ActionAddress {
  std::string_view name;
  PlayerAction action;
};
// Names match exactly and by case; an action with the same argument rules needs only a row here.
constexpr std::array kActions{
    ActionAddress{"play", PlayerAction::Play},         ActionAddress{"pause", PlayerAction::Pause},
    ActionAddress{"toggle", PlayerAction::PlayPause},  ActionAddress{"next", PlayerAction::Next},
    ActionAddress{"previous", PlayerAction::Previous}, ActionAddress{"stop", PlayerAction::Stop},
};

struct SwitchAddress {
  std::string_view name;
  SettingChange::Setting setting;
};
constexpr std::array kSwitches{
    SwitchAddress{"flash-limit", SettingChange::Setting::FlashLimit},
    SwitchAddress{"picture", SettingChange::Setting::Picture},
    SwitchAddress{"fill", SettingChange::Setting::Fill},
};

/// A single number argument, whatever its OSC type.
std::optional<double> numberOf(char type, const lo_arg* arg) {
  // The tag says which member of the union liblo filled in, so no other may be read. Strings and
  // OSC's true and false are not numbers here.
  switch (type) {
    case LO_INT32:
      return arg->i;
    case LO_FLOAT:
      return arg->f;
    case LO_DOUBLE:
      return arg->d;
    case LO_INT64:
      return static_cast<double>(arg->h);
    default:
      return std::nullopt;
  }
}

/// 0 or 1 as a number, or OSC's true and false.
std::optional<bool> switchOf(const std::string& types, lo_arg** argv) {
  // These two tags carry their value themselves, so argv is not touched for them.
  if (types == "T") return true;
  if (types == "F") return false;
  if (types.size() != 1) return std::nullopt;
  const std::optional<double> number = numberOf(types[0], argv[0]);
  // Other numbers, such as 0.5 or 2, are refused and not rounded to a state.
  if (!number || (*number != 0.0 && *number != 1.0)) return std::nullopt;
  return *number == 1.0;
}

std::optional<GainSetting> gainOf(const std::string& types, lo_arg** argv) {
  if (types.size() != 1) return std::nullopt;
  // A string reads as --gain's value does: "auto", or a number in range.
  if (types[0] == LO_STRING) return parseGain(&argv[0]->s);
  const std::optional<double> number = numberOf(types[0], argv[0]);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!number || !(*number >= kMinGain && *number <= kMaxGain)) return std::nullopt;
  return GainSetting{false, static_cast<float>(*number)};
}

DeskMessage request(DeskRequest wanted) { return {DeskMessage::Kind::Request, wanted}; }
DeskMessage kind(DeskMessage::Kind kind) { return {kind, {}}; }

}  // namespace

DeskMessage readDeskMessage(const std::string& path, const std::string& types, lo_arg** argv) {
  if (!path.starts_with(kPrefix)) return kind(DeskMessage::Kind::UnknownAddress);
  // "/morvek/next" leaves "next"; a bare "/morvek/" leaves an empty name that matches nothing. The
  // view points into path and needs no copy.
  const std::string_view name = std::string_view(path).substr(kPrefix.size());
  for (const ActionAddress& address : kActions) {
    if (name != address.name) continue;
    if (types.empty()) return request(address.action);
    if (types.size() != 1) return kind(DeskMessage::Kind::WrongArguments);
    if (types == "T") return request(address.action);
    if (types == "F") return kind(DeskMessage::Kind::Ignored);
    // One tag other than T or F is left here. For play, 1 or 0.5 acts, 0 is ignored as a release,
    // and a string is WrongArguments.
    const std::optional<double> number = numberOf(types[0], argv[0]);
    if (!number) return kind(DeskMessage::Kind::WrongArguments);
    return *number != 0.0 ? request(address.action) : kind(DeskMessage::Kind::Ignored);
  }
  for (const SwitchAddress& address : kSwitches) {
    if (name != address.name) continue;
    // Unlike an action, a switch needs its argument: without one there is no state to set.
    const std::optional<bool> on = switchOf(types, argv);
    if (!on) return kind(DeskMessage::Kind::WrongArguments);
    return request(SettingChange::turn(address.setting, *on));
  }
  if (name == "gain") {
    const std::optional<GainSetting> gain = gainOf(types, argv);
    if (!gain) return kind(DeskMessage::Kind::WrongArguments);
    return request(SettingChange::toGain(*gain));
  }
  if (name == "status") {
    return types.empty() ? kind(DeskMessage::Kind::StatusAsked) : kind(DeskMessage::Kind::WrongArguments);
  }
  return kind(DeskMessage::Kind::UnknownAddress);
}

const char* playbackWord(Playback playback) {
  switch (playback) {
    case Playback::Playing:
      return "playing";
    case Playback::Paused:
      return "paused";
    case Playback::Ended:
      // Leaves the switch for the return below, so a word comes back for any value.
      break;
  }
  return "ended";
}

}  // namespace morvek
