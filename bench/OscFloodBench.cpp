// The OSC desk's work in each frame, quiet and under a flood of 10,000 messages a second from
// another thread (a mix of actions, settings, unknown addresses, wrong types and junk), at 60
// frames a second: the median and the largest per frame, which the frame loop adds to its own.
#include <lo/lo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "osc/OscDesk.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double medianMicros = 0;
  double largestMicros = 0;
  std::size_t requests = 0;
};

Figures runFrames(morvek::OscDesk& desk, int frames) {
  std::vector<double> micros;
  Figures figures;
  for (int frame = 0; frame < frames; ++frame) {
    const auto start = Clock::now();
    figures.requests += desk.takeRequests().size();
    desk.show(morvek::DeskStatus{morvek::Playback::Playing, 1, 2, "track", {}});
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
  }
  std::sort(micros.begin(), micros.end());
  figures.medianMicros = micros[micros.size() / 2];
  figures.largestMicros = micros.back();
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  morvek::OscDesk::Opened opened = morvek::OscDesk::open({"127.0.0.1", 0}, std::nullopt);
  if (!opened.desk) {
    std::fprintf(stderr, "%s\n", opened.failure.c_str());
    return 1;
  }
  morvek::OscDesk& desk = *opened.desk;
  const Figures quiet = runFrames(desk, frames);

  std::atomic<bool> flooding{true};
  std::atomic<long> sent{0};
  std::thread flood([&] {
    lo_address show = lo_address_new("127.0.0.1", std::to_string(desk.port()).c_str());
    const auto start = Clock::now();
    for (long n = 0; flooding; ++n) {
      switch (n % 5) {
        case 0: lo_send(show, "/morvek/gain", "f", 8.0f); break;
        case 1: lo_send(show, "/morvek/flash-limit", "i", 1); break;
        case 2: lo_send(show, "/morvek/unknown", ""); break;
        case 3: lo_send(show, "/morvek/fill", "s", "yes"); break;
        default: lo_send(show, "/morvek/status", ""); break;
      }
      ++sent;
      // 10,000 a second: one every 100 microseconds.
      std::this_thread::sleep_until(start + std::chrono::microseconds(100 * (n + 1)));
    }
    lo_address_free(show);
  });
  const auto floodStart = Clock::now();
  const Figures flooded = runFrames(desk, frames);
  const double seconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
  flooding = false;
  flood.join();
  std::printf("OSC work a frame, quiet:   median %7.1f us, largest %7.1f us\n", quiet.medianMicros, quiet.largestMicros);
  std::printf("OSC work a frame, flooded: median %7.1f us, largest %7.1f us (%.0f messages a second sent, %zu requests taken)\n",
              flooded.medianMicros, flooded.largestMicros, static_cast<double>(sent) / seconds, flooded.requests);
  return 0;
}
