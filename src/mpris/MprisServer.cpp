/// @file MprisServer.cpp
/// @brief MPRIS 2's root and Player interfaces on sd-bus, their properties and their change signals.
#include "mpris/MprisServer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "tracks/TagText.h"

namespace morvek {

namespace {

// The path, the interface names and the start of the bus name are laid down by MPRIS. Clients find
// a player by them, so they cannot be changed freely.
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kBusName[] = "org.mpris.MediaPlayer2.morvek";
// The id MPRIS reserves for having no current track, sent when trackPlace is 0.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr char kTrackPathPrefix[] = "/io/github/morvek/track/";  //!< a track id is an object path of our own
// RequestName's flag not to wait in line for a name that another connection owns, and its answer then.
constexpr std::uint32_t kDoNotQueue = 4;
constexpr std::uint32_t kNameExists = 3;

// MPRIS knows just these three words, so Ended is told as Stopped. The switch has no default,
// which lets a compiler that checks enum switches point out a new Playback value.
const char* playbackStatus(Playback playback) {
  switch (playback) {
    case Playback::Playing:
      return "Playing";
    case Playback::Paused:
      return "Paused";
    case Playback::Ended:
      break;
  }
  return "Stopped";
}

/// One entry of an a{sv} dictionary whose value has the type `type`, as the rest of the arguments give it.
template <typename... Value>
int appendEntry(sd_bus_message* reply, const char* key, const char* type, Value... value) {
  // The nesting is entry, key, variant, value. type is used twice, as the variant's signature and
  // to read the arguments, so for "as" the values begin with the count of strings. The first
  // negative result skips the remaining steps and is returned with containers still open, so the
  // caller must give the message up.
  int r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(reply, "s", key);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', type);
  if (r >= 0) r = sd_bus_message_append(reply, type, value...);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

// sd-bus reads a "b" argument as an int, hence 1 or 0.
int appendBool(sd_bus_message* reply, bool value) { return sd_bus_message_append(reply, "b", value ? 1 : 0); }

#define MORVEK_METHOD(name, signature, handler) \
  SD_BUS_METHOD(name, signature, "", handler, SD_BUS_VTABLE_UNPRIVILEGED)
// Promises clients that the value stays the same, so they may keep it without asking again. It
// suits only answers that do not depend on status_.
#define MORVEK_CONST(name, type, getter) SD_BUS_PROPERTY(name, type, getter, 0, SD_BUS_VTABLE_PROPERTY_CONST)
// Promises a change signal, so each property declared this way needs its own comparison in show().
// Without one, clients that cache values would go on showing the old one.
#define MORVEK_CHANGING(name, type, getter) \
  SD_BUS_PROPERTY(name, type, getter, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE)

}  // namespace

// Sends what is still queued (the last answers), then closes.
MprisServer::~MprisServer() { release(); }

// Connects on the first call and afterwards only tells whether the bus is still in use. A missing
// bus therefore costs one attempt and one message, not one for each frame.
bool MprisServer::connected() {
  if (tried_) return !off_;
  tried_ = true;
  // Static because sd-bus keeps using the table after it is registered, for as long as the slot
  // lives.
  static const sd_bus_vtable kRoot[] = {
      SD_BUS_VTABLE_START(0),
      MORVEK_METHOD("Raise", "", &MprisServer::onRootMethod),
      MORVEK_METHOD("Quit", "", &MprisServer::onRootMethod),
      MORVEK_CONST("CanQuit", "b", &MprisServer::getRootProperty),
      MORVEK_CONST("CanRaise", "b", &MprisServer::getRootProperty),
      MORVEK_CONST("HasTrackList", "b", &MprisServer::getRootProperty),
      MORVEK_CONST("Identity", "s", &MprisServer::getRootProperty),
      MORVEK_CONST("DesktopEntry", "s", &MprisServer::getRootProperty),
      MORVEK_CONST("SupportedUriSchemes", "as", &MprisServer::getRootProperty),
      MORVEK_CONST("SupportedMimeTypes", "as", &MprisServer::getRootProperty),
      SD_BUS_VTABLE_END,
  };
  // sd-bus checks a call's arguments against the signature given here before it runs the handler,
  // so the handlers need not check types.
  static const sd_bus_vtable kPlayer[] = {
      SD_BUS_VTABLE_START(0),
      MORVEK_METHOD("Next", "", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("Previous", "", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("Pause", "", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("PlayPause", "", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("Stop", "", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("Play", "", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("Seek", "x", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("SetPosition", "ox", &MprisServer::onPlayerMethod),
      MORVEK_METHOD("OpenUri", "s", &MprisServer::onPlayerMethod),
      MORVEK_CHANGING("PlaybackStatus", "s", &MprisServer::getPlayerProperty),
      MORVEK_CHANGING("Metadata", "a{sv}", &MprisServer::getPlayerProperty),
      // Clients ask for the position when they show it; it is never signalled.
      SD_BUS_PROPERTY("Position", "x", &MprisServer::getPlayerProperty, 0, 0),
      MORVEK_CONST("Rate", "d", &MprisServer::getPlayerProperty),
      MORVEK_CONST("MinimumRate", "d", &MprisServer::getPlayerProperty),
      MORVEK_CONST("MaximumRate", "d", &MprisServer::getPlayerProperty),
      MORVEK_CONST("Volume", "d", &MprisServer::getPlayerProperty),
      MORVEK_CHANGING("CanGoNext", "b", &MprisServer::getPlayerProperty),
      MORVEK_CHANGING("CanGoPrevious", "b", &MprisServer::getPlayerProperty),
      MORVEK_CHANGING("CanPlay", "b", &MprisServer::getPlayerProperty),
      MORVEK_CHANGING("CanPause", "b", &MprisServer::getPlayerProperty),
      MORVEK_CONST("CanSeek", "b", &MprisServer::getPlayerProperty),
      MORVEK_CONST("CanControl", "b", &MprisServer::getPlayerProperty),
      SD_BUS_VTABLE_END,
  };
  if (const int r = sd_bus_open_user(&bus_); r < 0) {
    bus_ = nullptr;
    turnOff(std::string("there is no session bus (") + std::strerror(-r) + ")");
    return false;
  }
  // this comes back as self in the callbacks, so the server must stay at the same address while
  // the slots live.
  int r = sd_bus_add_object_vtable(bus_, &rootSlot_, kObjectPath, kRootInterface, kRoot, this);
  if (r >= 0) r = sd_bus_add_object_vtable(bus_, &playerSlot_, kObjectPath, kPlayerInterface, kPlayer, this);
  if (r < 0) turnOff(std::strerror(-r));
  // The name is asked for after both interfaces are in place, so a client that sees it appear
  // finds them there.
  if (!off_) requestName(kBusName);
  if (off_) release();
  return !off_;
}

// The unref calls accept null and return null, so this can run again, as it does when the
// destructor follows an earlier turn-off. The slots are let go before the bus they belong to.
void MprisServer::release() {
  nameSlot_ = sd_bus_slot_unref(nameSlot_);
  playerSlot_ = sd_bus_slot_unref(playerSlot_);
  rootSlot_ = sd_bus_slot_unref(rootSlot_);
  bus_ = sd_bus_flush_close_unref(bus_);
}

// Used for the plain name and for the fallback alike. Dropping the old slot first leaves at most
// one request whose answer can still reach this server.
void MprisServer::requestName(const std::string& name) {
  // Asked without waiting: the answer comes in a later frame's processing.
  nameSlot_ = sd_bus_slot_unref(nameSlot_);
  if (const int r = sd_bus_call_method_async(bus_, &nameSlot_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "RequestName", &MprisServer::onRequestName, this,
                                             "su", name.c_str(), kDoNotQueue);
      r < 0) {
    turnOff(std::strerror(-r));
  }
}

// An error turns MPRIS off. An answer that the name exists leads to a second request with the
// process id, such as org.mpris.MediaPlayer2.morvek.instance4711 for process 4711. With other
// answers the requested name stands.
int MprisServer::onRequestName(sd_bus_message* reply, void* self, sd_bus_error*) {
  auto& server = *static_cast<MprisServer*>(self);
  if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
    server.turnOff(error->message != nullptr ? error->message : error->name);
    return 0;
  }
  std::uint32_t answer = 0;
  if (sd_bus_message_read(reply, "u", &answer) < 0) return 0;
  // Another morvek has the name: MPRIS's way is a name of one's own beside it.
  if (answer == kNameExists) server.requestName(std::string(kBusName) + ".instance" + std::to_string(getpid()));
  return 0;
}

// Only sets the flag and tells the first reason; later ones are dropped. Callbacks can end up here
// while sd_bus_process() is still running, so the bus itself is left for connected() or
// takeActions() to release.
void MprisServer::turnOff(const std::string& reason) {
  if (off_) return;
  off_ = true;
  std::fprintf(stderr, "morvek: MPRIS is off: %s\n", reason.c_str());
}

// Processing the bus is what runs the callbacks, and they fill actions_ and answer property
// requests. This therefore has to be called regularly, even by a caller that expects no action.
std::vector<PlayerAction> MprisServer::takeActions() {
  if (!connected()) return {};
  int r = 0;
  // Each call does one piece of work without waiting and returns 0 when nothing is left. off_ is
  // tested again every time because a callback may have set it.
  while (!off_ && (r = sd_bus_process(bus_, nullptr)) > 0) {
  }
  if (r < 0) turnOff(std::string("the session bus went away (") + std::strerror(-r) + ")");
  // Let go here, not in a callback the bus is still running.
  if (off_) release();
  // Empties the queue as it is handed over, so an action is given out once. Actions that arrived
  // before the bus was lost are still returned.
  return std::exchange(actions_, {});
}

// Compares the new status with the last one and signals just the names that differ. On the first
// call shown_ is false, so all six changing properties are announced. A new position alone signals
// nothing but is stored for the next client that asks.
void MprisServer::show(const PlayerStatus& status) {
  if (!connected()) return;
  std::vector<const char*> changed;
  // foreseePlayback() may have stored and signalled this state already, and then no second signal
  // goes out.
  if (!shown_ || status.playback != status_.playback) changed.push_back("PlaybackStatus");
  // A new trackSerial is enough by itself, so a change between tracks with equal tags and file
  // names is still announced.
  if (!shown_ || status.trackSerial != status_.trackSerial || status.tags != status_.tags ||
      status.fileName != status_.fileName) {
    changed.push_back("Metadata");
  }
  const PlayerAbilities& now = status.abilities;
  const PlayerAbilities& before = status_.abilities;
  if (!shown_ || now.canGoNext != before.canGoNext) changed.push_back("CanGoNext");
  if (!shown_ || now.canGoPrevious != before.canGoPrevious) changed.push_back("CanGoPrevious");
  if (!shown_ || now.canPlay != before.canPlay) changed.push_back("CanPlay");
  if (!shown_ || now.canPause != before.canPause) changed.push_back("CanPause");
  // Has to come before the signal: sd-bus fills in the new values by calling getPlayerProperty(),
  // which reads status_.
  status_ = status;
  shown_ = true;
  if (changed.empty()) return;
  // sd-bus finds the end of the list by this null pointer.
  changed.push_back(nullptr);
  sd_bus_emit_properties_changed_strv(bus_, kObjectPath, kPlayerInterface, const_cast<char**>(changed.data()));
}

// Quit is queued as a Stop action, so the show ends by its own path and not inside the callback.
// Both methods get an empty reply, because a client may be waiting for one.
int MprisServer::onRootMethod(sd_bus_message* call, void* self, sd_bus_error*) {
  auto& server = *static_cast<MprisServer*>(self);
  // Raise does nothing: CanRaise is false, the show's window is the show.
  if (std::string_view(sd_bus_message_get_member(call)) == "Quit") server.actions_.push_back(PlayerAction::Stop);
  return sd_bus_reply_method_return(call, "");
}

int MprisServer::onPlayerMethod(sd_bus_message* call, void* self, sd_bus_error* error) {
  auto& server = *static_cast<MprisServer*>(self);
  const std::string_view member = sd_bus_message_get_member(call);
  // The call returns a negative code along with the filled error, and sd-bus sends that to the
  // client as the reply, so no method return may follow.
  if (member == "OpenUri") {
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "morvek plays the music it was started with");
  }
  // Seek and SetPosition do nothing, as MPRIS asks of a player whose CanSeek is false.
  std::optional<PlayerAction> action;
  // member is a string_view, so these comparisons are of text and not of pointers. A name that
  // matches none leaves action empty and still gets its reply.
  if (member == "Next") action = PlayerAction::Next;
  if (member == "Previous") action = PlayerAction::Previous;
  if (member == "Pause") action = PlayerAction::Pause;
  if (member == "PlayPause") action = PlayerAction::PlayPause;
  if (member == "Stop") action = PlayerAction::Stop;
  if (member == "Play") action = PlayerAction::Play;
  if (action) {
    // Actions keep the order in which they arrived and wait for takeActions().
    server.actions_.push_back(*action);
    server.foreseePlayback(*action);
  }
  return sd_bus_reply_method_return(call, "");
}

// Tells clients the outcome of a pause or resume at once, before the show has acted on it.
// stepFor() decides from the last known state what the action will do. Before the first show()
// there is no such state, so nothing is foretold.
void MprisServer::foreseePlayback(PlayerAction action) {
  if (!shown_) return;
  Playback foreseen = status_.playback;
  switch (stepFor(status_.source, status_.playback, action)) {
    case PlayerStep::Pause: foreseen = Playback::Paused; break;
    case PlayerStep::Resume: foreseen = Playback::Playing; break;
    // Other steps have no playback state that could be foretold here; the next show() reports what
    // came of them.
    default: return;
  }
  // Stored so that a second PlayPause in the same round of processing is judged from the new
  // state. If the forecast was wrong, the next show() finds a difference and signals the true
  // state.
  status_.playback = foreseen;
  const char* changed[] = {"PlaybackStatus", nullptr};
  sd_bus_emit_properties_changed_strv(bus_, kObjectPath, kPlayerInterface, const_cast<char**>(changed));
}

int MprisServer::getRootProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                                 void*, sd_bus_error*) {
  // One getter serves the whole root interface, telling properties apart by name. The value
  // appended must have the type declared for that name in kRoot.
  const std::string_view name = property;
  if (name == "CanQuit") return appendBool(reply, true);
  if (name == "CanRaise" || name == "HasTrackList") return appendBool(reply, false);
  if (name == "Identity" || name == "DesktopEntry") return sd_bus_message_append(reply, "s", "morvek");
  // Nothing can be opened over the bus (OpenUri is not supported), so no scheme or type is claimed.
  return sd_bus_message_append(reply, "as", 0);
}

int MprisServer::getPlayerProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                                   void* self, sd_bus_error*) {
  const auto& server = *static_cast<const MprisServer*>(self);
  // Until the first show() this is a default PlayerStatus, and clients are answered from it.
  const PlayerStatus& status = server.status_;
  const std::string_view name = property;
  if (name == "PlaybackStatus") return sd_bus_message_append(reply, "s", playbackStatus(status.playback));
  if (name == "Metadata") return server.appendMetadata(reply);
  // The argument travels as a C vararg, where "x" takes exactly 64 bits, so the cast fixes its
  // width.
  if (name == "Position") return sd_bus_message_append(reply, "x", static_cast<std::int64_t>(status.positionMicros));
  // Playback runs at normal speed only, so both limits equal the rate. Volume is given as full
  // and, like the others, has no setter.
  if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate" || name == "Volume") {
    return sd_bus_message_append(reply, "d", 1.0);
  }
  if (name == "CanGoNext") return appendBool(reply, status.abilities.canGoNext);
  if (name == "CanGoPrevious") return appendBool(reply, status.abilities.canGoPrevious);
  if (name == "CanPlay") return appendBool(reply, status.abilities.canPlay);
  if (name == "CanPause") return appendBool(reply, status.abilities.canPause);
  if (name == "CanSeek") return appendBool(reply, false);
  // Any name not matched above ends here as a boolean, so a new property in kPlayer needs its own
  // branch before this line.
  return appendBool(reply, true);  // CanControl: the show takes the controls' actions
}

// Builds the a{sv} dictionary entry by entry. Tags that are empty are left out, and a failed
// append skips all later ones and returns its code.
int MprisServer::appendMetadata(sd_bus_message* reply) const {
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  // Before the first show() the answer is an empty dictionary, which still has to be closed to be
  // valid.
  if (r < 0 || !shown_) return r < 0 ? r : sd_bus_message_close_container(reply);
  const PlayerStatus& status = status_;
  // For trackPlace 3 this gives /io/github/morvek/track/3. Plain digits are allowed in an object
  // path, so the number needs no escaping.
  const std::string trackId = kTrackPathPrefix + std::to_string(status.trackPlace);
  r = appendEntry(reply, "mpris:trackid", "o", status.trackPlace == 0 ? kNoTrack : trackId.c_str());
  // sd-bus refuses a whole message for one string that is not UTF-8, and a file's name may hold
  // any bytes: every string is cleaned on its way out, whoever made it.
  const std::string title = cleanTagText(status.tags.title.empty() ? status.fileName : status.tags.title);
  const std::string artist = cleanTagText(status.tags.artist);
  const std::string album = cleanTagText(status.tags.album);
  // Emptiness is tested on the cleaned text, so a title with nothing left after cleaning gets no
  // entry.
  if (r >= 0 && !title.empty()) r = appendEntry(reply, "xesam:title", "s", title.c_str());
  // xesam:artist is a list of names; the tag is one.
  if (r >= 0 && !artist.empty()) r = appendEntry(reply, "xesam:artist", "as", 1, artist.c_str());
  if (r >= 0 && !album.empty()) r = appendEntry(reply, "xesam:album", "s", album.c_str());
  // A negative length leaves the entry out, while 0 is still sent.
  if (r >= 0 && status.tags.lengthMicros >= 0) {
    r = appendEntry(reply, "mpris:length", "x", static_cast<std::int64_t>(status.tags.lengthMicros));
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

}  // namespace morvek
