/// @file OscDesk.cpp
/// @brief The UDP socket, bundles unpacked, messages decoded with liblo, and the status sent back.
#include "osc/OscDesk.h"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "files/QuotedName.h"
#include "osc/OscPacket.h"

namespace morvek {

namespace {

// Runs show control over one non-blocking UDP socket. The open step resolves, binds and finds the
// reply address, and hands out an object only when all of that worked. takeRequests drains waiting
// datagrams through readPacket, which sorts each decoded message into requests_, askers_ or a
// fault line. Senders in askers_ wait there until the next show, which answers them and also tells
// the fixed desk when the status differs from told_. Statuses leave from the listening socket, so
// they carry the port that was bound.
constexpr std::size_t kLargestDatagram = 65536;

// Frees the list on each way out of a scope, including early failure returns. The null check
// covers a lookup that failed and left nothing to free.
struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first != nullptr) freeaddrinfo(first);
  }
};

/// getaddrinfo's answer for a UDP endpoint; its error text when it has none.
std::string resolve(const OscEndpoint& endpoint, int family, int flags, AddressList& list) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_DGRAM;
  // The port is already digits, so AI_NUMERICSERV keeps the lookup from searching service names.
  hints.ai_flags = flags | AI_NUMERICSERV;
  const std::string port = std::to_string(endpoint.port);
  const int error = getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &list.first);
  // EAI_SYSTEM only says that the reason is in errno; other codes have their own text. Callers
  // take an empty string as success.
  if (error != 0) return error == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(error);
  return {};
}

std::string peerText(const sockaddr_storage& address, socklen_t length) {
  char host[NI_MAXHOST] = "?";
  char port[NI_MAXSERV] = "?";
  // Numeric forms avoid a reverse name lookup, which could hold up the frame loop.
  getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, port, sizeof port,
              NI_NUMERICHOST | NI_NUMERICSERV);
  return std::string(host) + ":" + port;
}

}  // namespace

// The length is compared first, so memcmp looks only at bytes that belong to both addresses and
// not at the unused tail of the storage.
bool OscDesk::Peer::operator==(const Peer& other) const {
  return length == other.length && std::memcmp(&address, &other.address, length) == 0;
}

OscDesk::Opened OscDesk::open(const OscEndpoint& listen, const std::optional<OscEndpoint>& reply) {
  const std::string where = endpointText(listen);
  AddressList addresses;
  if (std::string error = resolve(listen, AF_UNSPEC, AI_PASSIVE, addresses); !error.empty()) {
    return {nullptr, "cannot listen for OSC on " + where + ": " + error};
  }
  // Only the first address found is tried, even when a name resolves to several.
  const addrinfo& address = *addresses.first;
  const int socket = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return {nullptr, "cannot listen for OSC on " + where + ": " + std::strerror(errno)};
  // No SO_REUSEADDR: a port another program listens on is refused, not shared.
  if (bind(socket, address.ai_addr, address.ai_addrlen) != 0) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    close(socket);
    return {nullptr, "cannot listen for OSC on " + where + ": " + std::strerror(error)};
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  // Read back from the socket because a request for port 0 has no number until bind has picked
  // one. The port sits in network byte order, in a field that depends on the family.
  getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  const std::uint16_t port = bound.ss_family == AF_INET6
                                 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                                 : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
  std::optional<Peer> desk;
  if (reply) {
    AddressList replyAddresses;
    // Of the listening socket's family, since the status leaves from it.
    if (std::string error = resolve(*reply, address.ai_family, 0, replyAddresses); !error.empty()) {
      // No OscDesk owns the socket yet, so failure paths close it by hand; after construction the
      // destructor does.
      close(socket);
      return {nullptr, "cannot send OSC to " + endpointText(*reply) + ": " + error};
    }
    desk.emplace();
    desk->length = replyAddresses.first->ai_addrlen;
    // Copied out because replyAddresses frees its list at the end of this block.
    std::memcpy(&desk->address, replyAddresses.first->ai_addr, desk->length);
  }
  // The constructor is private, so make_unique could not reach it.
  return {std::unique_ptr<OscDesk>(new OscDesk(socket, port, desk)), {}};
}

OscDesk::OscDesk(int socket, std::uint16_t port, std::optional<Peer> desk)
    : socket_(socket), port_(port), desk_(desk), buffer_(kLargestDatagram) {}

OscDesk::~OscDesk() { close(socket_); }

std::vector<DeskRequest> OscDesk::takeRequests() {
  // Failed reads use up a turn as well, so a socket that keeps reporting errors cannot hold the
  // loop.
  for (int datagram = 0; datagram < kMostDatagramsPerFrame; ++datagram) {
    Peer sender;
    // recvfrom takes this as the room available and overwrites it with the address's real size, so
    // it is set anew for each datagram.
    sender.length = sizeof sender.address;
    const ssize_t size = recvfrom(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&sender.address), &sender.length);
    // EAGAIN: nothing more this frame. Other errors (an ICMP answer to a status sent) pass too.
    if (size < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      continue;
    }
    // A size of 0 is an empty datagram, not a closed connection, and is read like the rest.
    readPacket(std::span(buffer_.data(), static_cast<std::size_t>(size)), sender);
  }
  // Leaves the member empty, so no request is handed out twice.
  return std::exchange(requests_, {});
}

void OscDesk::readPacket(std::span<const std::uint8_t> datagram, const Peer& sender) {
  const OscPacketRead read = readOscPacket(datagram);
  for (const OscMessageRead& one : read.messages) {
    switch (one.message.kind) {
      case DeskMessage::Kind::Request:
        requests_.push_back(one.message.request);
        break;
      case DeskMessage::Kind::Ignored:
        break;
      case DeskMessage::Kind::StatusAsked:
        // A sender that asks three times before the next show gets one answer. Once 16 are
        // waiting, a further sender is dropped without a line.
        if (askers_.size() < kMostAnswersPerFrame && std::find(askers_.begin(), askers_.end(), sender) == askers_.end()) {
          askers_.push_back(sender);
        }
        break;
      case DeskMessage::Kind::UnknownAddress:
        sayOnce(Fault::UnknownAddress, quotedName(one.path));
        break;
      case DeskMessage::Kind::WrongArguments:
        // The path is one of the known addresses here, since this kind arises only after a name
        // matched; a gain sent with OSC's true reads "/morvek/gain with ,T".
        sayOnce(Fault::WrongArguments, one.path + " with ," + one.types);
        break;
    }
  }
  // Comes after the loop, so messages decoded before the bad part still take effect.
  if (read.notOsc) notOsc(sender);
}

void OscDesk::show(const DeskStatus& status) {
  for (const Peer& asker : askers_) send(status, asker);
  askers_.clear();
  // told_ starts empty and so differs from any status, which makes the first call send. It is set
  // whatever became of the send, so the desk hears again only at the next change.
  if (desk_ && told_ != status) {
    send(status, *desk_);
    told_ = status;
  }
}

// Receivers read the arguments by position: word, track number, track count, title, gain. The last
// one changes type, so the tags are ,siiss for automatic gain and ,siisf for a factor.
void OscDesk::send(const DeskStatus& status, const Peer& to) {
  const OwnedOscMessage message(lo_message_new());
  lo_message_add_string(message.get(), playbackWord(status.playback));
  lo_message_add_int32(message.get(), static_cast<std::int32_t>(status.trackNumber));
  lo_message_add_int32(message.get(), static_cast<std::int32_t>(status.trackCount));
  lo_message_add_string(message.get(), status.title.c_str());
  if (status.gain.automatic) {
    lo_message_add_string(message.get(), "auto");
  } else {
    lo_message_add_float(message.get(), status.gain.factor);
  }
  std::size_t size = 0;
  // With a null buffer liblo allocates the bytes, which is why they are released with free below.
  void* bytes = lo_message_serialise(message.get(), kOscStatusPath, nullptr, &size);
  if (bytes == nullptr) return;
  const ssize_t sent = sendto(socket_, bytes, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to.address), to.length);
  const int error = errno;
  std::free(bytes);
  // A full send buffer drops this status quietly, since waiting would stall the frame.
  if (sent < 0 && error != EAGAIN && error != EWOULDBLOCK) {
    sayOnce(Fault::CannotSend, peerText(to.address, to.length) + ": " + std::strerror(error));
  }
}

void OscDesk::notOsc(const Peer& sender) {
  // Under a flood of junk the sender's name is made once, for the one line.
  if (!said_[static_cast<std::size_t>(Fault::NotOsc)]) sayOnce(Fault::NotOsc, peerText(sender.address, sender.length));
}

void OscDesk::sayOnce(Fault fault, const std::string& detail) {
  // The enum value is the index, so a new Fault also needs a larger said_.
  bool& said = said_[static_cast<std::size_t>(fault)];
  if (said) return;
  said = true;
  switch (fault) {
    case Fault::NotOsc:
      std::fprintf(stderr, "morvek: OSC: ignoring what is not an OSC message (first from %s); said once\n", detail.c_str());
      return;
    case Fault::UnknownAddress:
      std::fprintf(stderr, "morvek: OSC: ignoring messages to addresses other than /morvek/'s (first %s); said once\n",
                   detail.c_str());
      return;
    case Fault::WrongArguments:
      std::fprintf(stderr, "morvek: OSC: ignoring messages with the wrong arguments (first %s); said once\n",
                   detail.c_str());
      return;
    case Fault::CannotSend:
      std::fprintf(stderr, "morvek: OSC: cannot send the status to %s; said once\n", detail.c_str());
      return;
  }
}

}  // namespace morvek
