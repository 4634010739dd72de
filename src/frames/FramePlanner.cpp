#include "frames/FramePlanner.h"

#include <array>
#include <optional>

#include "analysis/FrequencyAnalyzer.h"
#include "effect/FastFramePainter.h"
#include "effect/FlashLimiter.h"
#include "effect/GeneratorJump.h"
#include "picture/FramedPicture.h"

namespace morvek {

std::int64_t noisePixelsOf(const FramePlan& plan, std::int32_t width) {
  if (plan.level == 0.0f) return 0;
  return static_cast<std::int64_t>(plan.bandEnd - plan.bandStart) * width;
}

/// What carries over from frame to frame: the analysis, the gain's history, the last plan,
/// the flash limit's count and the noise generator.
struct FramePlanner::AnalysisState {
  SpectrumBuffer spectrum{};
  std::array<float, 2 * kFftSize> stereoWindow{};
  FrequencyAnalyzer analyzer;
  SpectrumGain gain;
  FramePlan plan;
  std::vector<std::uint32_t> picture;  //!< at the frames' width, for the limiter's light of it
  std::optional<FlashLimiter> limiter;
  std::uint32_t noiseState = NoiseGenerator::kSeed;
};

FramePlanner::FramePlanner(StreamedMusic& music, const FrameSettings& settings, const PictureBuffer& picture)
    : music_(music),
      rate_(settings.rate),
      size_{settings.frameWidth, kFrameHeight},
      analysis_(std::make_unique<AnalysisState>()) {
  analysis_->gain = SpectrumGain(settings.gain);
  if (settings.painMode) analysis_->picture = framedPicture(picture, size_.width);
  // Frames are dated in 1/numerator seconds: frame n at n * denominator.
  if (settings.flashLimit) {
    analysis_->limiter.emplace(size_.width, size_.height, settings.painMode, analysis_->picture.data(),
                               rate_.numerator);
  }
}

FramePlanner::~FramePlanner() = default;

bool FramePlanner::carriesMusic(std::int64_t frame) {
  const std::int64_t heard = frameStartSample(frame, rate_);
  return music_.musicEndAtOrBefore(heard + 1) > heard;
}

PlannedFrame FramePlanner::planNextFrame() {
  AnalysisState& state = *analysis_;
  const double secondsPerFrame = static_cast<double>(rate_.denominator) / static_cast<double>(rate_.numerator);
  music_.copyWindow(frameWindowStart(nextFrame_, rate_), state.stereoWindow);
  state.analyzer.analyzeStereo(state.stereoWindow, state.spectrum);
  state.gain.apply(state.spectrum, nextFrame_ == 0 ? 0.0 : secondsPerFrame);
  // As the show's effect decides a frame: the plan from the spectrum and the one before it, then the limit.
  state.plan = planFrame(state.spectrum, size_.height, state.plan);
  if (state.limiter) state.plan = state.limiter->limit(state.plan, nextFrame_ * rate_.denominator);

  const PlannedFrame frame{nextFrame_, state.plan, state.noiseState};
  state.noiseState =
      GeneratorJump::steps(static_cast<std::uint64_t>(noisePixelsOf(state.plan, size_.width))).apply(state.noiseState);
  ++nextFrame_;
  return frame;
}

PlannedFramePainter::PlannedFramePainter(const FrameSettings& settings, const PictureBuffer& picture)
    : size_{settings.frameWidth, kFrameHeight},
      painMode_(settings.painMode),
      pixels_(static_cast<std::size_t>(size_.width) * size_.height) {
  if (painMode_) picture_ = framedPicture(picture, size_.width);
}

std::span<const std::uint32_t> PlannedFramePainter::paint(const PlannedFrame& frame) {
  NoiseGenerator generator;
  generator.setState(frame.noiseState);
  paintFrame(PaintJob{pixels_.data(), size_.width, size_.height, painMode_, picture_.data(), frame.plan}, generator);
  return pixels_;
}

}  // namespace morvek
