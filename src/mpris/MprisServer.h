/// @file MprisServer.h
/// @brief The show as a media player on the session bus (MPRIS 2), for the desktop's player controls.
#pragma once

#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "app/PlayerControls.h"

namespace morvek {

/// `org.mpris.MediaPlayer2.morvek` (or `.instance<pid>` beside another morvek) on sd-bus, driven
/// from the frame loop: each call reads and answers what has arrived and never waits for the bus.
/// The bus is reached on first use, so a show that never asks (the default show) never appears on
/// it; without a session bus one line on standard error says MPRIS is off and the show goes on.
/// Main thread only.
class MprisServer final : public PlayerControls {
 public:
  MprisServer() = default;
  ~MprisServer() override;
  MprisServer(const MprisServer&) = delete;
  MprisServer& operator=(const MprisServer&) = delete;

  std::vector<PlayerAction> takeActions() override;
  void show(const PlayerStatus& status) override;

 private:
  /// Connects once and publishes the objects; false when MPRIS is off.
  bool connected();
  /// Says once why MPRIS is off; the bus is let go outside the bus's callbacks.
  void turnOff(const std::string& reason);
  void release();
  void requestName(const std::string& name);

  static int onRequestName(sd_bus_message* reply, void* self, sd_bus_error* error);
  static int onPlayerMethod(sd_bus_message* call, void* self, sd_bus_error* error);
  static int onRootMethod(sd_bus_message* call, void* self, sd_bus_error* error);
  static int getRootProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                             sd_bus_message* reply, void* self, sd_bus_error* error);
  static int getPlayerProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
                               sd_bus_message* reply, void* self, sd_bus_error* error);
  int appendMetadata(sd_bus_message* reply) const;
  /// What `action`, taken from the bus, will make of the playback, said at once: the frame loop
  /// takes it only on its next turn, and a client that asks after its call has returned must not
  /// read the state from before.
  void foreseePlayback(PlayerAction action);

  bool tried_ = false;  //!< connected() has run once, whatever it found
  bool off_ = false;    //!< no bus, or it failed: the show goes on without
  sd_bus* bus_ = nullptr;
  sd_bus_slot* rootSlot_ = nullptr;
  sd_bus_slot* playerSlot_ = nullptr;
  sd_bus_slot* nameSlot_ = nullptr;  //!< the name asked for, until the bus answers
  bool shown_ = false;  //!< status_ holds what was shown last
  PlayerStatus status_;
  std::vector<PlayerAction> actions_;  //!< asked for over the bus since the last take
};

}  // namespace morvek
