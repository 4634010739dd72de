/// @file OscFlood.cpp
/// @brief The flood's thread: liblo's lo_send, paced by the steady clock.
#include "OscFlood.h"

#include <lo/lo.h>

#include <chrono>
#include <string>

namespace morvek::bench {

OscFlood::OscFlood(std::uint16_t port, int perSecond)
    : thread_([this, port, perSecond] {
        // The thread makes and frees its own address, so no other thread touches it.
        lo_address show = lo_address_new("127.0.0.1", std::to_string(port).c_str());
        // Whole nanoseconds: 10,000 messages a second gives a gap of 100,000 ns.
        const auto gap = std::chrono::nanoseconds(1000000000 / perSecond);
        for (long n = 0; flooding_; ++n) {
          switch (n % 5) {
            case 0: lo_send(show, "/morvek/gain", "f", 8.0f); break;
            case 1: lo_send(show, "/morvek/flash-limit", "i", 1); break;
            case 2: lo_send(show, "/morvek/unknown", ""); break;
            case 3: lo_send(show, "/morvek/fill", "s", "yes"); break;
            default: lo_send(show, "/morvek/status", ""); break;
          }
          ++sent_;
          // Each deadline counts from start_, not from the last send, so a late message is caught
          // up and the delay does not add up.
          std::this_thread::sleep_until(start_ + gap * (n + 1));
        }
        lo_address_free(show);
      }) {}

OscFlood::~OscFlood() {
  // The flag must fall before the join, or the loop would never end; the thread uses members until
  // it is joined.
  flooding_ = false;
  thread_.join();
}

double OscFlood::rate() const {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  return static_cast<double>(sent_.load()) / seconds;
}

}  // namespace morvek::bench
