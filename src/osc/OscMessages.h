/// @file OscMessages.h
/// @brief What each OSC message under /morvek/ asks of the show, read from its address and arguments.
#pragma once

#include <lo/lo.h>

#include <memory>
#include <string>
#include <type_traits>

#include "app/ShowDesk.h"

namespace morvek {

struct OscMessageFree {
  void operator()(lo_message message) const { lo_message_free(message); }
};
/// A liblo message with its one owner.
using OwnedOscMessage = std::unique_ptr<std::remove_pointer_t<lo_message>, OscMessageFree>;

/// What one message is.
struct DeskMessage {
  enum class Kind {
    Request,         //!< `request` is for the show
    Ignored,         //!< an action's button let go (an argument of 0): nothing to do
    StatusAsked,     //!< the sender wants /morvek/status back
    UnknownAddress,  //!< no such address under /morvek/, or not under it at all
    WrongArguments,  //!< a known address with arguments of the wrong type, number or value
  };
  Kind kind = Kind::UnknownAddress;
  DeskRequest request;
};

/// Reads a message that liblo has decoded. `types` is its type tag string without the comma,
/// `argv` its arguments. Actions take no argument, or one number, acting when it is not 0, as
/// buttons of control surfaces send 1 when pressed and 0 when let go.
DeskMessage readDeskMessage(const std::string& path, const std::string& types, lo_arg** argv);

/// The address of the status message, sent back and to the desk.
inline constexpr char kOscStatusPath[] = "/morvek/status";

/// "playing", "paused" or "ended".
const char* playbackWord(Playback playback);

}  // namespace morvek
