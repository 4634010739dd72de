/// @file AvDelayProbe.cpp
/// @brief How long after the loud onset is heard the first frame showing the noise band appears.
//
// Records the default PulseAudio sink's monitor (dated by when the sink plays each
// sample) while watching one screen row across the band about every millisecond.
// The row must first go black (the show's window, silent), then the first non-black
// pixel on it marks the first band frame. Prints that frame's time minus the heard
// onset in milliseconds: negative when the picture comes first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "MonitorRecorder.h"

namespace {

using morvek::bench::MonitorRecorder;
using morvek::bench::SteadyTime;
using Clock = std::chrono::steady_clock;

constexpr float kLoudLevel = 0.05f;  //!< the onset: the first sample beyond this (silence before it is 0)
constexpr auto kPollPeriod = std::chrono::milliseconds(1);
constexpr auto kOnsetGrace = std::chrono::seconds(3);  //!< how long a picture that came first waits for the sound

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

/// True when any pixel of the row is not black. The row is read whole because the
/// noise leaves many pixels black in a quiet band.
bool rowLit(Display* display, int row) {
  const Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  XImage* image = XGetImage(display, root, 0, row, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (int x = 0; x < width && !lit; ++x) lit = (XGetPixel(image, x, 0) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

/// Polls until the row is lit (or, with `wantLit` false, dark); when that happened, or none by the deadline.
std::optional<SteadyTime> waitForRow(Display* display, int row, bool wantLit, SteadyTime deadline) {
  while (Clock::now() < deadline) {
    const bool lit = rowLit(display, row);
    const SteadyTime seen = Clock::now();
    if (lit == wantLit) return seen;
    std::this_thread::sleep_for(kPollPeriod);
  }
  return std::nullopt;
}

int fail(const char* what) {
  std::fprintf(stderr, "morvek-av-probe: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morvek-av-probe ROW TIMEOUT_SECONDS\n");
    return 2;
  }
  const int row = std::atoi(argv[1]);
  const SteadyTime deadline = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));

  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return fail("no display");
  std::optional<MonitorRecorder> recorder;
  try {
    recorder.emplace(kLoudLevel);
  } catch (const std::exception& error) {
    return fail(error.what());
  }

  if (!waitForRow(display.get(), row, false, deadline)) return fail("the row never went black");
  const std::optional<SteadyTime> shown = waitForRow(display.get(), row, true, deadline);
  if (!shown) return fail("the band never showed");
  if (!recorder->recording()) return fail(("the monitor delivered nothing; " + recorder->failure()).c_str());

  const SteadyTime onsetDeadline = *shown + kOnsetGrace;
  std::optional<SteadyTime> heard = recorder->onsetHeard();
  while (!heard && Clock::now() < onsetDeadline) {
    std::this_thread::sleep_for(kPollPeriod);
    heard = recorder->onsetHeard();
  }
  if (!heard) return fail(("no loud sound was heard; " + recorder->failure()).c_str());

  const double delayMs = std::chrono::duration<double, std::milli>(*shown - *heard).count();
  std::printf("%.1f\n", delayMs);
  return 0;
}
