/*
 * Serves the music as an endless loop from one buffer. It keeps no reading position, so windows
 * may be asked for in any order.
 */
#include "capture/LoopedMusic.h"

#include <algorithm>
#include <cassert>

namespace morvek {

LoopedMusic::LoopedMusic(std::vector<float> interleavedStereo) : samples_(std::move(interleavedStereo)) {
  assert(samples_.size() >= 2 && samples_.size() % 2 == 0);
}

void LoopedMusic::copyWindow(std::int64_t start, std::span<float, 2 * kFftSize> stereo) const {
  // Counted in frames: start = -100 zeroes 200 floats, then copying goes on from frame 0.
  const std::size_t silent = static_cast<std::size_t>(std::clamp<std::int64_t>(-start, 0, kFftSize));
  std::fill_n(stereo.begin(), 2 * silent, 0.0f);
  copyFrames(start + static_cast<std::int64_t>(silent), stereo.subspan(2 * silent));
}

void LoopedMusic::copyFrames(std::int64_t start, std::span<float> stereo) const {
  assert(start >= 0);
  auto source = static_cast<std::size_t>(start % frames()) * 2;
  for (std::size_t done = 0; done < stereo.size();) {
    const std::size_t chunk = std::min(stereo.size() - done, samples_.size() - source);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(source), chunk,
                stereo.begin() + static_cast<std::ptrdiff_t>(done));
    done += chunk;
    // Only the first chunk can begin mid-track: with 3 frames, start 4 copies from frame 1, then
    // from 0.
    source = 0;
  }
}

}  // namespace morvek
