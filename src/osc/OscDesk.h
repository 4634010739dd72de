/// @file OscDesk.h
/// @brief The show steered over OSC: a UDP socket read once a frame, its messages as desk requests,
/// and /morvek/status sent back to whoever asks and to a desk at every change.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/ShowDesk.h"
#include "osc/OscEndpoint.h"
#include "osc/OscMessages.h"

namespace morvek {

/// The socket is this class's own, bound to exactly the address asked for (liblo's servers bind
/// every address of the machine); liblo decodes and encodes the messages. What cannot be read
/// (not OSC, an unknown address, the wrong arguments) is left out and said once per kind on
/// standard error. Main thread only.
class OscDesk final : public ShowDesk {
 public:
  /// No more are read in one frame, so that a flood costs the frames a bounded time; the rest
  /// wait in the socket for the next frame, or the system drops them.
  static constexpr int kMostDatagramsPerFrame = 1024;
  /// Distinct senders answered in one frame: asking for the status cannot make the show send
  /// more than this, whatever the sender says its address is.
  static constexpr std::size_t kMostAnswersPerFrame = 16;

  struct Opened {
    std::unique_ptr<OscDesk> desk;  //!< null on failure
    std::string failure;            //!< one line: what could not be opened and why
  };
  /// Binds `listen` and, when given, finds `reply`; any failure is a line naming it.
  static Opened open(const OscEndpoint& listen, const std::optional<OscEndpoint>& reply);

  ~OscDesk() override;
  OscDesk(const OscDesk&) = delete;
  OscDesk& operator=(const OscDesk&) = delete;

  std::vector<DeskRequest> takeRequests() override;
  void show(const DeskStatus& status) override;

  /// The port bound, which differs from the one asked for only when that was 0.
  std::uint16_t port() const { return port_; }

 private:
  struct Peer {
    sockaddr_storage address{};
    socklen_t length = 0;
    bool operator==(const Peer& other) const;
  };
  enum class Fault { NotOsc, UnknownAddress, WrongArguments, CannotSend };

  OscDesk(int socket, std::uint16_t port, std::optional<Peer> desk);
  void readPacket(std::span<const std::uint8_t> datagram, const Peer& sender);
  void send(const DeskStatus& status, const Peer& to);
  void notOsc(const Peer& sender);
  /// The line for a fault, once per kind for the whole show.
  void sayOnce(Fault fault, const std::string& detail);

  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::optional<Peer> desk_;  //!< --osc-reply: told at every change
  std::optional<DeskStatus> told_;  //!< what the desk was told last
  std::vector<DeskRequest> requests_;
  std::vector<Peer> askers_;  //!< asked for the status since the last frame, each once
  std::array<bool, 4> said_{};  //!< by Fault
  std::vector<std::uint8_t> buffer_;
};

}  // namespace morvek
