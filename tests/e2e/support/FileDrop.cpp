/*
 * Plays the source side of an XDND drag over an X connection of its own. dropFiles first checks
 * that the target window announces XDND support, then claims the selection, sends the enter and
 * position messages, and lets the target's replies drive the rest in an event loop. An accepting
 * status triggers the drop, a selection request is answered with the file addresses, and a
 * finished message ends the call. The selection must be owned before the first message goes out,
 * because the target may ask for the data from then on.
 */
#include "FileDrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <cctype>
#include <memory>
#include <thread>

namespace morvek::e2e {

namespace {

constexpr long kXdndVersion = 5;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Closes the connection on every way out of dropFiles. The X server then destroys the source
// window too, so nothing else has to free it. unique_ptr skips the deleter for a null pointer, so
// a failed open never gets here.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

/// The atoms of the conversation, named as the protocol names them.
struct XdndAtoms {
  explicit XdndAtoms(Display* display)
      : aware(XInternAtom(display, "XdndAware", False)),
        enter(XInternAtom(display, "XdndEnter", False)),
        position(XInternAtom(display, "XdndPosition", False)),
        status(XInternAtom(display, "XdndStatus", False)),
        drop(XInternAtom(display, "XdndDrop", False)),
        finished(XInternAtom(display, "XdndFinished", False)),
        leave(XInternAtom(display, "XdndLeave", False)),
        selection(XInternAtom(display, "XdndSelection", False)),
        actionCopy(XInternAtom(display, "XdndActionCopy", False)),
        uriList(XInternAtom(display, "text/uri-list", False)) {}
  Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
};

// With an empty event mask the X server delivers the event to the client that created the target
// window, whatever events that client selected. Format 32 sends each long as a 32-bit value, even
// where long has 64 bits.
void sendClientMessage(Display* display, Window target, Atom type, const std::array<long, 5>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

bool isXdndAware(Display* display, Window window, Atom aware) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // A property that is missing or not of type ATOM still returns Success, but with zero items, so
  // both tests are needed. The version stored in it is not compared.
  const bool found = XGetWindowProperty(display, window, aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                                        &data) == Success &&
                     items > 0;
  if (data != nullptr) XFree(data);
  return found;
}

/// Hands the file's address to the window that asked for the selection.
void answerSelectionRequest(Display* display, const XSelectionRequestEvent& request, const XdndAtoms& atoms,
                            const std::string& uriList) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = request.display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // None tells the requestor that the conversion failed. It stays so for every target but
  // text/uri-list, and the reply is sent either way so that the requestor is not left waiting.
  reply.xselection.property = None;
  if (request.target == atoms.uriList && request.property != None) {
    XChangeProperty(display, request.requestor, request.property, atoms.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uriList.data()), static_cast<int>(uriList.size()));
    reply.xselection.property = request.property;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

/// The file:// address of a path, its bytes escaped as a file manager escapes them.
std::string fileUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : std::filesystem::absolute(file).string()) {
    const bool plain = std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

}  // namespace

DropOutcome dropFiles(const std::string& windowId, const std::vector<std::filesystem::path>& files,
                      std::chrono::milliseconds timeout) {
  const std::unique_ptr<Display, DisplayCloser> connection(XOpenDisplay(nullptr));
  if (!connection) return DropOutcome::kNoAnswer;
  Display* display = connection.get();
  const XdndAtoms atoms(display);
  // Parsed in base 10, so the id must be decimal; text that does not start with a number throws.
  const Window target = std::stoul(windowId);
  if (!isXdndAware(display, target, atoms.aware)) return DropOutcome::kRefused;

  // The source of a drag is a window of its own that owns the selection the target reads.
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, atoms.selection, source, CurrentTime);
  std::string uriList;
  // Each address ends in CRLF, the last one included, as the text/uri-list format wants.
  for (const std::filesystem::path& file : files) uriList += fileUri(file) + "\r\n";

  const long sourceId = static_cast<long>(source);
  // The version sits in the top byte (5 << 24 is 0x05000000). The clear lowest bit says that the
  // types offered are all in this message: here just one.
  sendClientMessage(display, target, atoms.enter,
                    {sourceId, kXdndVersion << 24, static_cast<long>(atoms.uriList), 0, 0});
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int rootX = 0;
  int rootY = 0;
  Window child = None;
  // The position message carries root coordinates, so the window's centre is translated first. For
  // a 1024 x 768 window at the origin that is (512, 384), packed below as 0x02000180 with x in the
  // high half.
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
                        &rootX, &rootY, &child);
  sendClientMessage(display, target, atoms.position,
                    {sourceId, 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
                     static_cast<long>(atoms.actionCopy)});

  bool dropped = false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // XNextEvent blocks without limit when the queue is empty, so it is called only once something
    // is pending; otherwise a silent target would outlast the deadline.
    if (XPending(display) == 0) {
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionRequest) {
      answerSelectionRequest(display, event.xselectionrequest, atoms, uriList);
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status && !dropped) {
      // Bit 0 is the target's consent to a drop at this position. Without it the drag is called
      // off with a leave message.
      if ((event.xclient.data.l[1] & 1) == 0) {
        sendClientMessage(display, target, atoms.leave, {sourceId, 0, 0, 0, 0});
        return DropOutcome::kRefused;
      }
      sendClientMessage(display, target, atoms.drop, {sourceId, 0, CurrentTime, 0, 0});
      // Later status messages are ignored from here on, so the drop is sent only once.
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
      return DropOutcome::kFinished;
    }
  }
  // Reached both when no status came and when the drop was sent but never reported finished.
  return DropOutcome::kNoAnswer;
}

}  // namespace morvek::e2e
