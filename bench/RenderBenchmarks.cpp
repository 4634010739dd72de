// Per-frame work of the show against the floor: filling one frame with a single value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <cstdint>
#include <vector>

#include "effect/FrameGeometry.h"
#include "effect/NoiseEffect.h"
#include "picture/FramedPicture.h"
#include "picture/PictureBuffer.h"

namespace morvek {
namespace {

constexpr std::int32_t kWidth = kClassicFrameWidth;
constexpr std::int32_t kHeight = kFrameHeight;
constexpr std::size_t kFramePixels = static_cast<std::size_t>(kWidth) * kHeight;
/// The frame of a 16:9 screen with --fill: 1.33 times the pixels of the classic one.
constexpr std::int32_t kWideWidth = fillWidthFor(16, 9);

/// A frame held like the display's surface: a plain heap buffer.
std::vector<std::uint32_t> makeFrame(std::int32_t width = kWidth) {
  return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * kHeight);
}

// The floor: the C library's memset, the fastest block store this CPU has (faster here
// than std::fill_n or plain vector store loops), writing the show's black.
void BM_FillFrame(benchmark::State& state) {
  std::vector<std::uint32_t> frame = makeFrame();
  for (auto _ : state) {
    std::memset(frame.data(), 0, kFramePixels * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFramePixels * sizeof(std::uint32_t));
}
BENCHMARK(BM_FillFrame);

enum class Spectrum { Loud, Soft, Silent };

/// Renders frames of one state in a row, `width` wide; the noise generator runs on across them as in the show.
void renderFrames(benchmark::State& state, Spectrum kind, bool painMode, std::int32_t width = kWidth) {
  static SpectrumBuffer spectrum{};
  static PictureBuffer picture{};
  spectrum.fill(0.0f);
  if (kind == Spectrum::Loud) spectrum[400] = 0.6f;
  if (kind == Spectrum::Soft) spectrum[kSoftBin] = 0.001f;
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>((i * 7) % 256);
  const std::vector<std::uint32_t> framed = framedPicture(picture, width);

  std::vector<std::uint32_t> frame = makeFrame(width);
  NoiseEffect effect;
  effect.init(width, kHeight, painMode, spectrum.data(), framed.data());
  for (auto _ : state) {
    effect.render(frame.data());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size()) *
                          static_cast<std::int64_t>(sizeof(std::uint32_t)));
}

void BM_RenderLoud(benchmark::State& state) { renderFrames(state, Spectrum::Loud, false); }
// Its time over BM_RenderLoud's is the cost of filling a 16:9 screen; per pixel it should be no slower.
void BM_RenderLoudWide(benchmark::State& state) { renderFrames(state, Spectrum::Loud, false, kWideWidth); }
void BM_RenderSoft(benchmark::State& state) { renderFrames(state, Spectrum::Soft, false); }
void BM_RenderSilent(benchmark::State& state) { renderFrames(state, Spectrum::Silent, false); }
void BM_RenderPictureSoft(benchmark::State& state) { renderFrames(state, Spectrum::Soft, true); }
BENCHMARK(BM_RenderLoud);
BENCHMARK(BM_RenderLoudWide)->Name("BM_RenderLoud_1366x768");
BENCHMARK(BM_RenderSoft);
BENCHMARK(BM_RenderSilent);
BENCHMARK(BM_RenderPictureSoft);

}  // namespace
}  // namespace morvek
