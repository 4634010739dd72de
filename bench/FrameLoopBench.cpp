// Frames per second of the show's frame loop on the real SDL display, against the same display path
// showing a constant frame, and the show's frame with MPRIS answered once a frame beside it without.
// Run under a display, e.g. xvfb-run -a -s "-screen 0 1024x768x24", and for the MPRIS figure on a
// session bus (tools/measure-mpris-frame.sh starts a private one). With --osc-flood the show's frame
// also reads an OSC desk while another thread floods it with 10,000 messages a second
// (tools/measure-osc-flood.sh).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "app/DisplayConsole.h"
#include "effect/FastFramePainter.h"
#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"
#include "OscFlood.h"
#include "mpris/MprisServer.h"
#include "osc/OscDesk.h"
#include "sdl/SdlDisplay.h"
#include "sdl/SdlServices.h"

namespace morvek {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kDefaultFrames = 600;
constexpr int kRounds = 3;  //!< bare and show alternate, so a change in machine load hits both
constexpr int kFloodPerSecond = 10000;

using Seconds = std::chrono::duration<double>;

/// White noise at half scale: every loudness bin is well above the threshold, so every frame is LOUD.
std::vector<float> loudStereo(std::size_t frames) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::vector<float> stereo(2 * frames);
  for (float& value : stereo) value = sample(random);
  return stereo;
}

struct Display {
  Display() {
    console->option("windowed output");
    console->open("morvek", kWidth, kHeight, PixelFormat{});
    surface = toolkit.createSurface(console->width(), console->height(), PixelFormat{});
  }
  SdlDisplayToolkit toolkit;
  std::unique_ptr<DisplayConsole> console = toolkit.createConsole();
  std::unique_ptr<PixelSurface> surface;
};

/// The display path alone: the frame loop's lock, unlock, copy and update with nothing drawn.
double bareSeconds(Display& display, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    display.surface->lock();
    display.surface->unlock();
    display.surface->copyTo(*display.console);
    display.console->update();
    display.console->key();
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

/// The show's frame: capture of one window of samples, render, lock, unlock, copy, update, key check,
/// and with `controls` their actions taken and the status shown, as a list's frame does, and with
/// `desk` its requests taken and the status shown. Each frame's time goes into `frameTimes`.
double showSeconds(Display& display, NoiseEffect& effect, SpectrumBuffer& spectrum, FrequencyAnalyzer& analyzer,
                   const std::vector<float>& stereo, int frames, PlayerControls* controls = nullptr,
                   std::vector<double>* frameTimes = nullptr, std::vector<double>* controlTimes = nullptr,
                   ShowDesk* desk = nullptr) {
  const std::size_t windows = stereo.size() / (2 * kFftSize);
  const auto start = std::chrono::steady_clock::now();
  PlayerStatus status;
  status.trackSerial = 1;
  status.fileName = "bench.flac";
  for (int i = 0; i < frames; ++i) {
    const auto frameStart = std::chrono::steady_clock::now();
    const float* window = stereo.data() + 2 * kFftSize * (static_cast<std::size_t>(i) % windows);
    analyzer.analyzeStereo(std::span<const float, 2 * kFftSize>(window, 2 * kFftSize), spectrum);
    effect.render(display.surface->lock());
    display.surface->unlock();
    display.surface->copyTo(*display.console);
    display.console->update();
    display.console->key();
    if (controls != nullptr) {
      const auto controlStart = std::chrono::steady_clock::now();
      controls->takeActions();
      status.positionMicros = 16667 * i;
      controls->show(status);
      if (controlTimes != nullptr) controlTimes->push_back(Seconds(std::chrono::steady_clock::now() - controlStart).count());
    }
    if (desk != nullptr) {
      desk->takeRequests();
      desk->show(DeskStatus{Playback::Playing, 1, 1, status.fileName, {}});
    }
    if (frameTimes != nullptr) frameTimes->push_back(Seconds(std::chrono::steady_clock::now() - frameStart).count());
  }
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

double medianMs(std::vector<double> seconds) {
  std::nth_element(seconds.begin(), seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2), seconds.end());
  return 1000.0 * seconds[seconds.size() / 2];
}

/// The show's frame without OSC and with a desk read each frame under a flood, alternating.
void measureFlood(Display& display, NoiseEffect& effect, SpectrumBuffer& spectrum, FrequencyAnalyzer& analyzer,
                  const std::vector<float>& stereo, int frames) {
  OscDesk::Opened opened = OscDesk::open({"127.0.0.1", 0}, std::nullopt);
  if (!opened.desk) {
    std::fprintf(stderr, "morvek-frameloop-bench: %s\n", opened.failure.c_str());
    return;
  }
  std::vector<double> without;
  std::vector<double> flooded;
  double rate = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    showSeconds(display, effect, spectrum, analyzer, stereo, frames, nullptr, &without);
    const bench::OscFlood flood(opened.desk->port(), kFloodPerSecond);
    showSeconds(display, effect, spectrum, analyzer, stereo, frames, nullptr, &flooded, nullptr, opened.desk.get());
    rate = flood.rate();
  }
  std::sort(without.begin(), without.end());
  std::sort(flooded.begin(), flooded.end());
  const auto percentile = [](const std::vector<double>& sorted, double share) {
    return 1000.0 * sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
  };
  std::printf("show frame without OSC:   median %.3f ms, 99th percentile %.3f ms\n", percentile(without, 0.5),
              percentile(without, 0.99));
  std::printf("show frame under a flood: median %.3f ms, 99th percentile %.3f ms (%.0f OSC messages a second)\n",
              percentile(flooded, 0.5), percentile(flooded, 0.99), rate);
}

int run(int frames, bool oscFlood) {
  SdlLibrary library;
  Display display;
  static SpectrumBuffer spectrum{};
  static PictureBuffer picture{};
  NoiseEffect effect;
  effect.init(kWidth, kHeight, false, spectrum.data(), picture.data());
  FrequencyAnalyzer analyzer;
  const std::vector<float> stereo = loudStereo(16 * kFftSize);

  // The constant frame of the bare loop: one rendered LOUD frame, written once.
  analyzer.analyze(std::span<const float, kFftSize>(stereo.data(), kFftSize), spectrum);
  effect.render(display.surface->lock());
  display.surface->unlock();

  double bare = 0.0;
  double show = 0.0;
  MprisServer mpris;
  std::vector<double> withoutMpris;
  std::vector<double> withMpris;
  std::vector<double> mprisWork;
  bareSeconds(display, frames / 10);  // warm-up
  showSeconds(display, effect, spectrum, analyzer, stereo, 1, &mpris);  // connects, or says MPRIS is off
  for (int round = 0; round < kRounds; ++round) {
    bare += bareSeconds(display, frames);
    show += showSeconds(display, effect, spectrum, analyzer, stereo, frames, nullptr, &withoutMpris);
    showSeconds(display, effect, spectrum, analyzer, stereo, frames, &mpris, &withMpris, &mprisWork);
  }
  const double total = static_cast<double>(frames) * kRounds;
  std::printf("painter target: %s, video driver: %s, last frame state: %s\n", paintFrameTarget(),
              SDL_GetCurrentVideoDriver(), effect.plan().state == FrameState::LOUD ? "LOUD" : "not LOUD");
  std::printf("bare upload+present: %8.1f fps (%.3f ms/frame)\n", total / bare, 1000.0 * bare / total);
  std::printf("show (LOUD frames):  %8.1f fps (%.3f ms/frame)\n", total / show, 1000.0 * show / total);
  std::printf("show / bare:         %8.3f\n", bare / show);
  std::printf("median show frame:   %8.3f ms without MPRIS, %.3f ms with it answered each frame\n",
              medianMs(withoutMpris), medianMs(withMpris));
  std::printf("median MPRIS work:   %8.1f us a frame (actions taken, status shown)\n", 1000.0 * medianMs(mprisWork));
  if (oscFlood) measureFlood(display, effect, spectrum, analyzer, stereo, frames);
  return 0;
}

}  // namespace
}  // namespace morvek

int main(int argc, char** argv) {
  int frames = morvek::kDefaultFrames;
  bool oscFlood = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--osc-flood") == 0) oscFlood = true;
  }
  if (frames <= 0) {
    std::fprintf(stderr, "usage: morvek-frameloop-bench [--frames N] [--osc-flood]\n");
    return 2;
  }
  try {
    return morvek::run(frames, oscFlood);
  } catch (const morvek::DynamicError& error) {
    std::fprintf(stderr, "display error: %s\n", error.what());
    return 1;
  }
}
