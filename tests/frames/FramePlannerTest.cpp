// Frames decided in order and painted anywhere: any frame painted on its own, out of order, is the frame the show's
// effect draws when it runs through every frame before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "analysis/SpectrumGain.h"
#include "effect/NoiseEffect.h"
#include "frames/FramePlanner.h"

namespace morvek {
namespace {

/// Loud noise, a soft tone on the soft bin and silence, a second each, over and over: every kind of frame.
class PassagesTrack final : public MusicSource {
 public:
  // Position and generator state carry over between calls, so the samples don't depend on the
  // sizes in which the track is read. Both channels get the same value.
  std::size_t read(std::span<float> stereo) override {
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i, ++next_) {
      const std::int64_t passage = (next_ / kSampleRate) % 3;
      // The generator steps on every sample, in the tone and the silence too, so its state depends
      // on the position alone. The multiplication wraps at 32 bits.
      state_ = state_ * 1664525u + 1013904223u;
      float value = 0.0f;
      // The top 24 bits divided by 2^24 lie in [0, 1), and taking off 0.5 centres the noise on
      // zero. A float holds 24 bits exactly.
      if (passage == 0) value = static_cast<float>(state_ >> 8) / 16777216.0f - 0.5f;
      if (passage == 1) value = 0.02f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 5383.0 * next_ / kSampleRate));
      stereo[2 * i] = value;
      stereo[2 * i + 1] = value;
    }
    return next_ < kTrackFrames ? frames : 0;
  }
  // Both fields go back together; with only the position reset, a second pass would carry
  // different noise.
  void rewind() override { next_ = 0; state_ = 1; }

  // Two rounds of the three passages. The 90 frames compared below end within the first three
  // seconds, even at 30 frames a second.
  static constexpr std::int64_t kTrackFrames = 6 * kSampleRate;

 private:
  std::int64_t next_ = 0;
  std::uint32_t state_ = 1;
};

struct PlannerCase {
  const char* name;
  FrameSettings settings;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const PlannerCase& value, std::ostream* out) { *out << value.name; }

/// The frames as the show's own effect draws them, one after another from the first.
std::vector<std::vector<std::uint32_t>> drawnByTheEffect(const FrameSettings& settings, int frames) {
  PassagesTrack track;
  StreamedMusic music(track, AfterTheTrack::Loop);
  SpectrumBuffer spectrum{};
  std::array<float, 2 * kFftSize> window{};
  FrequencyAnalyzer analyzer;
  SpectrumGain gain(settings.gain);
  NoiseEffect effect;
  // The effect gets the address of the spectrum here and `renderAt` takes none, so each frame must
  // be analysed and have its gain applied in this same buffer before it is drawn.
  effect.init(settings.frameWidth, kFrameHeight, false, spectrum.data(), nullptr);
  if (settings.flashLimit) effect.limitFlashes(settings.rate.numerator);
  std::vector<std::vector<std::uint32_t>> drawn;
  for (int n = 0; n < frames; ++n) {
    music.copyWindow(frameWindowStart(n, settings.rate), window);
    analyzer.analyzeStereo(window, spectrum);
    // The gain is told the seconds since the frame before: 0 for the first, then for example 1001
    // / 60000 = 0.0167.
    gain.apply(spectrum, n == 0 ? 0.0 : static_cast<double>(settings.rate.denominator) / settings.rate.numerator);
    drawn.emplace_back(static_cast<std::size_t>(settings.frameWidth) * kFrameHeight);
    // Time is counted in ticks of 1 / numerator seconds, which keeps it a whole number: frame 2 at
    // 60000/1001 is at tick 2002.
    effect.renderAt(drawn.back().data(), n * settings.rate.denominator);
  }
  return drawn;
}

class PlannedFrames : public testing::TestWithParam<PlannerCase> {};

TEST_P(PlannedFrames, PaintedOnTheirOwnOutOfOrderAreTheEffectsFrames) {
  constexpr int kFrames = 90;
  const FrameSettings& settings = GetParam().settings;
  const std::vector<std::vector<std::uint32_t>> expected = drawnByTheEffect(settings, kFrames);

  // A second track and stream, so the planner starts from the first sample and shares no state
  // with the reference run.
  PassagesTrack track;
  StreamedMusic music(track, AfterTheTrack::Loop);
  const PictureBuffer picture{};
  FramePlanner planner(music, settings, picture);
  std::vector<PlannedFrame> planned;
  // Planning runs strictly forward and is finished before any painting starts, so a `PlannedFrame`
  // has to carry what the painter needs.
  for (int n = 0; n < kFrames; ++n) planned.push_back(planner.planNextFrame());

  int loud = 0;
  PlannedFramePainter painter(settings, picture);
  // Steps back from frame 89 to frame 5, 13 frames in all. The painter never sees the frame before
  // the one it paints, so leftovers from an earlier picture would show up as a difference.
  for (int n = kFrames - 1; n >= 0; n -= 7) {
    loud += planned[n].plan.state == FrameState::LOUD ? 1 : 0;
    const std::span<const std::uint32_t> pixels = painter.paint(planned[n]);
    // With both ends given, `std::equal` also fails when the two pictures differ in length.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected[n].begin(), expected[n].end())) << "frame " << n;
  }
  EXPECT_GT(loud, 0) << "no frame drew noise: the generator's jump went untested";
}

// The wide case covers a fractional rate as well as a width other than the classic one. Its 90
// frames last about 1.5 seconds, so they take in the noise and part of the tone but not the
// silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlannedFrames,
    testing::Values(PlannerCase{"Plain", FrameSettings{{30, 1}, false, {}, false, kClassicFrameWidth}},
                    PlannerCase{"AutomaticGainAndFlashLimit",
                                FrameSettings{{30, 1}, false, GainSetting{true, 1.0f}, true, kClassicFrameWidth}},
                    PlannerCase{"Wide", FrameSettings{{60000, 1001}, false, {}, false, 1366}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
