/*
 * Drives the desktop around the program under test: it starts a private X server, finds windows,
 * sends input and reads pixels back. XvfbServer publishes its display number in DISPLAY, and both
 * the Xlib calls and the child commands (xdotool, xdpyinfo, import) find the server through it, so
 * a server must be up before the other functions touch the screen. Window ids travel as the
 * decimal text xdotool prints. The waits build on one another: waitForFirstFrame calls
 * waitForShow, which polls windowsNamed and answers the settings window through pressKeys.
 */
#include "Desktop.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace morvek::e2e {

XvfbServer::XvfbServer(int width, int height) : width_(width), height_(height) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(pipeFds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(pipeFds[0]);
    // The pipe's write end survives exec, so Xvfb can report its display number on it. With
    // -noreset the server keeps its state when the last client disconnects, as happens between
    // these short-lived connections; the root colour set by RootBackground depends on that.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  // Must come before the read loop: while the parent holds a write end, a server that dies early
  // would never produce end of file and the loop would block.
  close(pipeFds[1]);
  // Xvfb writes the display number it chose once it accepts connections.
  std::string number;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipeFds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() {
  // The guard matters because kill with -1 signals every process it may reach. Waiting reaps the
  // child, so the server is gone on return.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// Both ends are included: rows 202 to 535 are 334 rows. An empty range, with first above last,
// counts as a match.
bool Screenshot::rowsAre(int first, int last, std::uint32_t pixel) const {
  for (int y = first; y <= last; ++y) {
    for (int x = 0; x < width; ++x) {
      if (at(x, y) != pixel) return false;
    }
  }
  return true;
}

// Raw RGB has no header, so the size goes on the command line; the path's extension selects the
// format. pclose waits for convert, so the file is finished on return. If the command cannot be
// started, nothing is saved and no error is raised.
void Screenshot::save(const std::string& path) const {
  const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                              " -depth 8 rgb:- " + shellQuote(path);
  FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) return;
  fwrite(rgb.data(), 1, rgb.size(), pipe);
  pclose(pipe);
}

namespace {
// Puts a backslash before each regex metacharacter so a title matches literally: "a.b" becomes
// "a\.b".
std::string regexEscape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}
}  // namespace

// The anchors demand the whole title, so a longer caption containing it does not match. Only
// visible windows count, and a failed search gives an empty list.
std::vector<std::string> windowsNamed(const std::string& title) {
  // Built step by step: GCC 12 warns falsely (-Wrestrict) on "literal" + temporary string.
  std::string pattern = "^";
  pattern += regexEscape(title);
  pattern += "$";
  const CommandResult result = runCommand("xdotool search --onlyvisible --name " + shellQuote(pattern) + " 2>/dev/null");
  std::vector<std::string> ids;
  std::string line;
  for (char c : result.output) {
    if (c == '\n') {
      if (!line.empty()) ids.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) ids.push_back(line);
  return ids;
}

// A timeout of zero returns nothing without looking even once.
std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> ids = windowsNamed(title);
    if (!ids.empty()) return ids.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

// Returns when the show's window is visible, which does not mean it has drawn.
std::optional<std::string> waitForShow(std::chrono::milliseconds timeout,
                                       const std::vector<std::string>& settingsKeys) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool settingsAnswered = false;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::string> shows = windowsNamed("morvek");
    if (!shows.empty()) return shows.front();
    // The keys go out once only. The dialog may still be visible on the next look, and a second
    // "space" would undo the first.
    if (!settingsAnswered) {
      const std::vector<std::string> settings = windowsNamed(kSettingsCaption);
      if (!settings.empty()) {
        pressKeys(settings.front(), settingsKeys);
        settingsAnswered = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

namespace {

/// Paints the root window, which shows wherever no window covers it, in one colour while it
/// lives, and black again afterwards.
class RootBackground {
 public:
  explicit RootBackground(unsigned long pixel) { paint(pixel); }
  ~RootBackground() { paint(0); }
  RootBackground(const RootBackground&) = delete;
  RootBackground& operator=(const RootBackground&) = delete;

 private:
  // A new background shows only after the window is cleared; closing the display flushes both
  // requests.
  static void paint(unsigned long pixel) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XSetWindowBackground(display, DefaultRootWindow(display), pixel);
    XClearWindow(display, DefaultRootWindow(display));
    XCloseDisplay(display);
  }
};

constexpr std::uint32_t kWhite = 0x00FFFFFF;

}  // namespace

std::optional<std::string> waitForFirstFrame(const std::vector<std::string>& settingsKeys,
                                             const std::vector<std::pair<int, int>>& sizes,
                                             std::chrono::milliseconds timeout) {
  // SDL's windows show what lies beneath them until something is drawn, and SDL may replace its
  // first window as it sets up rendering, so a mapped window says little. On a white root a
  // window whose corners are no longer white has a frame in it: each frame's corners are dark.
  // The settings window must be answered after the root turns white, so that no window of the
  // show maps over the black root before.
  const RootBackground white(kWhite);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!waitForShow(timeout, settingsKeys)) return std::nullopt;
  std::optional<std::string> drawn;
  // Both waits share one deadline: if the show took 6 s of a 20 s timeout, 14 s remain for the
  // frame.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  test::waitUntil(
      [&] {
        if (!windowsNamed(kSettingsCaption).empty()) return false;
        for (const std::string& id : windowsNamed("morvek")) {
          const std::optional<WindowGeometry> geometry = windowGeometry(id);
          if (!geometry || std::find(sizes.begin(), sizes.end(), std::pair{geometry->width, geometry->height}) ==
                               sizes.end()) {
            continue;
          }
          const Screenshot shot = takeScreenshot();
          // Last column inside the window: x 128 and width 1024 give 1151. A window reaching past
          // the screenshot is skipped, since its corners could not be read.
          const int right = geometry->x + geometry->width - 1;
          const int bottom = geometry->y + geometry->height - 1;
          if (right >= shot.width || bottom >= shot.height) continue;
          const bool cornersDark = shot.at(geometry->x, geometry->y) != kWhite && shot.at(right, geometry->y) != kWhite &&
                                   shot.at(geometry->x, bottom) != kWhite && shot.at(right, bottom) != kWhite;
          if (cornersDark) {
            drawn = id;
            return true;
          }
        }
        return false;
      },
      std::max(left, std::chrono::milliseconds(0)), std::chrono::milliseconds(50));
  return drawn;
}

std::optional<WindowGeometry> windowGeometry(const std::string& windowId) {
  const CommandResult result = runCommand("xdotool getwindowgeometry --shell " + windowId + " 2>/dev/null");
  if (result.exitCode != 0) return std::nullopt;
  WindowGeometry geometry;
  // Reads lines such as WIDTH=1024: the offset skips the key and its equals sign, and atoi stops
  // at the line's end. A missing key gives 0.
  auto value = [&](const std::string& key) {
    const std::size_t at = result.output.find(key + "=");
    return at == std::string::npos ? 0 : std::atoi(result.output.c_str() + at + key.size() + 1);
  };
  geometry.x = value("X");
  geometry.y = value("Y");
  geometry.width = value("WIDTH");
  geometry.height = value("HEIGHT");
  return geometry;
}

// Without a window argument xdotool types into whatever has the focus, so the focus must have
// arrived first. Each key is its own command, which keeps the order.
void pressKeys(const std::string& windowId, const std::vector<std::string>& keys) {
  runCommand("xdotool windowfocus --sync " + windowId + " 2>/dev/null");
  for (const std::string& key : keys) {
    runCommand("xdotool key --delay 30 " + shellQuote(key) + " 2>/dev/null");
  }
}

void placeWindow(const std::string& windowId, int x, int y, int width, int height) {
  runCommand("xdotool windowmove --sync " + windowId + " " + std::to_string(x) + " " + std::to_string(y) +
             " windowsize --sync " + windowId + " " + std::to_string(width) + " " + std::to_string(height) +
             " 2>/dev/null");
}

// Sends the message a window manager sends for its close button. True means the event was sent,
// not that the window has closed.
bool requestClose(const std::string& windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window window = std::stoul(windowId);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

Screenshot takeScreenshot() {
  Screenshot shot;
  const CommandResult size = runCommand("xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}'");
  if (std::sscanf(size.output.c_str(), "%dx%d", &shot.width, &shot.height) != 2) {
    throw std::runtime_error("cannot read the screen size");
  }
  const CommandResult image = runCommand("import -silent -window root -depth 8 rgb:- 2>/dev/null");
  shot.rgb.assign(image.output.begin(), image.output.end());
  // Three bytes per pixel: 1024 x 768 needs 2359296. A failed import is caught here by its short
  // output.
  if (shot.rgb.size() != 3u * static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height)) {
    throw std::runtime_error("screenshot has the wrong size");
  }
  return shot;
}

// Compares only the two ends of the span, so a change that reverts in between goes unnoticed.
bool screenHoldsStill(std::chrono::milliseconds span) {
  const Screenshot before = takeScreenshot();
  std::this_thread::sleep_for(span);
  return takeScreenshot().rgb == before.rgb;
}

// Each try compares two fresh screenshots taken back to back, not one against an older reference.
bool framesMove(std::chrono::milliseconds timeout) {
  return test::waitUntil(
      [] {
        const Screenshot before = takeScreenshot();
        return takeScreenshot().rgb != before.rgb;
      },
      timeout);
}

}  // namespace morvek::e2e
