/// @file FrameWorkBench.cpp
/// @brief The show's work for one LOUD frame, capture analysis plus render, timed the same way natively and in WebAssembly.
///
/// A plain program rather than a Google Benchmark one, so that the same file builds
/// with em++ and runs under node. Prints the median over rounds of frames. The frame is
/// 1024 x 768, or as wide as the first argument says (1366 for a 16:9 screen that the show fills).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include <cstdlib>

#include "analysis/FrequencyAnalyzer.h"
#include "effect/FastFramePainter.h"
#include "effect/FrameGeometry.h"
#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"

namespace {

constexpr int kRounds = 21;
constexpr int kFramesPerRound = 30;

/// A loud stereo window: a chord on the loudness bins over a little deterministic noise.
std::array<float, 2 * morvek::kFftSize> loudWindow() {
  std::array<float, 2 * morvek::kFftSize> stereo{};
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < morvek::kFftSize; ++i) {
    double value = 0.0;
    for (int bin : {10, 20, 40, 50, 100, 200, 270, 320, 340, 400}) {
      value += 0.08 * std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(i) / morvek::kFftSize);
    }
    state = state * 1664525u + 1013904223u;
    value += 0.1 * (static_cast<double>(state >> 8) / (1u << 24) - 0.5);
    stereo[2 * i] = stereo[2 * i + 1] = static_cast<float>(value);
  }
  return stereo;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace morvek;
  using Clock = std::chrono::steady_clock;
  const int width = argc > 1 ? std::atoi(argv[1]) : kClassicFrameWidth;
  if (width < kMinFrameSide || width > kMaxFrameSide) {
    std::fprintf(stderr, "the frame's width is %d to %d columns\n", kMinFrameSide, kMaxFrameSide);
    return 2;
  }
  const std::array<float, 2 * kFftSize> stereo = loudWindow();
  static SpectrumBuffer spectrum{};
  static PictureBuffer picture{};  // not read: picture mode is off
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * kFrameHeight);
  FrequencyAnalyzer analyzer;
  NoiseEffect effect;
  effect.init(width, kFrameHeight, false, spectrum.data(), picture.data());

  std::vector<double> perFrameMicros;
  for (int round = 0; round < kRounds; ++round) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) {
      analyzer.analyzeStereo(stereo, spectrum);
      effect.render(frame.data());
    }
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    perFrameMicros.push_back(spent.count() / kFramesPerRound);
    if (effect.plan().level == 0.0f) {
      std::fprintf(stderr, "the benchmark's window is not LOUD\n");
      return 1;
    }
  }
  std::nth_element(perFrameMicros.begin(), perFrameMicros.begin() + kRounds / 2, perFrameMicros.end());
  std::printf("LOUD %d x %d frame work (capture analysis + render) on %s: median %.1f us per frame, %d rounds of %d "
              "frames\n", width, kFrameHeight, paintFrameTarget(), perFrameMicros[kRounds / 2], kRounds, kFramesPerRound);
  return 0;
}
