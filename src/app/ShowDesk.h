/// @file ShowDesk.h
/// @brief A desk that steers the show from outside its window (a VJ's OSC controller): the player's
/// actions and the settings that may change while the show runs, and what the desk is told back.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "analysis/SpectrumGain.h"
#include "tracks/PlayerState.h"

namespace morvek {

/// A setting that the desk changes while the show runs; each is one the command line or the
/// settings window chooses at start.
struct SettingChange {
  enum class Setting {
    Gain,        //!< as --gain: `gain`
    FlashLimit,  //!< as --flash-limit: `on`
    Picture,     //!< picture mode for the soft passages ("PAiN"): `on`
    Fill,        //!< as --fill: `on`
  };
  Setting setting = Setting::Gain;
  GainSetting gain;  //!< for Gain
  bool on = false;   //!< for the others
  bool operator==(const SettingChange&) const = default;

  static SettingChange toGain(GainSetting gain) { return {Setting::Gain, gain, false}; }
  /// One of the settings that are on or off.
  static SettingChange turn(Setting setting, bool on) { return {setting, {}, on}; }
};

/// One thing a desk asks for: an action as the player's keys take it, or a setting.
using DeskRequest = std::variant<PlayerAction, SettingChange>;

/// What the desk is told of the show.
struct DeskStatus {
  Playback playback = Playback::Playing;
  std::size_t trackNumber = 1;  //!< from 1; the default show and live sound are track 1 of 1
  std::size_t trackCount = 1;
  std::string title;  //!< the track's title, its file name when it carries none, or the source's description
  GainSetting gain;
  bool operator==(const DeskStatus&) const = default;
};

/// Called from the main thread, once a frame, while the show's frames run; never blocks.
class ShowDesk {
 public:
  virtual ~ShowDesk() = default;
  /// What the desk asked for since the last call, oldest first.
  virtual std::vector<DeskRequest> takeRequests() = 0;
  /// The show as it is now, after the requests were taken.
  virtual void show(const DeskStatus& status) = 0;
};

}  // namespace morvek
