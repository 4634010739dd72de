/// @file OscFlood.h
/// @brief A flood of OSC messages at a steady rate from a thread of its own, for the frame loop's bench.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace morvek::bench {

/// Sends to 127.0.0.1:`port`, from construction to destruction, `perSecond` messages a second in
/// turn: a gain, the flash limit, an unknown address, a wrong type, and a status asked for.
class OscFlood {
 public:
  OscFlood(std::uint16_t port, int perSecond);
  ~OscFlood();
  OscFlood(const OscFlood&) = delete;
  OscFlood& operator=(const OscFlood&) = delete;

  /// Messages a second sent since construction.
  double rate() const;

 private:
  std::atomic<bool> flooding_{true};
  std::atomic<long> sent_{0};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::thread thread_;
};

}  // namespace morvek::bench
