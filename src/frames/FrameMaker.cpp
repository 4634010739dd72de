#include "frames/FrameMaker.h"

#include <array>
#include <vector>

#include "analysis/FrequencyAnalyzer.h"
#include "effect/NoiseEffect.h"
#include "picture/FramedPicture.h"

namespace morvek {

/// The buffers the effect points at, with the analysis that fills the spectrum.
struct FrameMaker::ShowState {
  SpectrumBuffer spectrum{};
  std::vector<std::uint32_t> picture;  //!< at the frames' width
  std::array<float, 2 * kFftSize> stereoWindow{};
  FrequencyAnalyzer analyzer;
  SpectrumGain gain;
  NoiseEffect effect;  //!< a fresh one: its generator starts from the show's seed
};

FrameMaker::FrameMaker(StreamedMusic& music, const FrameSettings& settings, const PictureBuffer& picture)
    : music_(music),
      rate_(settings.rate),
      size_{settings.frameWidth, kFrameHeight},
      show_(std::make_unique<ShowState>()),
      pixels_(static_cast<std::size_t>(size_.width) * size_.height) {
  show_->gain = SpectrumGain(settings.gain);
  if (settings.painMode) show_->picture = framedPicture(picture, size_.width);
  show_->effect.init(size_.width, size_.height, settings.painMode, show_->spectrum.data(), show_->picture.data());
  // Frames are dated in 1/numerator seconds: frame n at n * denominator.
  if (settings.flashLimit) show_->effect.limitFlashes(rate_.numerator);
}

FrameMaker::~FrameMaker() = default;

bool FrameMaker::carriesMusic(std::int64_t frame) {
  const std::int64_t heard = frameStartSample(frame, rate_);
  return music_.musicEndAtOrBefore(heard + 1) > heard;
}

std::span<const std::uint32_t> FrameMaker::makeNextFrame() {
  const double secondsPerFrame = static_cast<double>(rate_.denominator) / static_cast<double>(rate_.numerator);
  music_.copyWindow(frameWindowStart(nextFrame_, rate_), show_->stereoWindow);
  show_->analyzer.analyzeStereo(show_->stereoWindow, show_->spectrum);
  show_->gain.apply(show_->spectrum, nextFrame_ == 0 ? 0.0 : secondsPerFrame);
  show_->effect.renderAt(pixels_.data(), nextFrame_ * rate_.denominator);
  ++nextFrame_;
  return pixels_;
}

}  // namespace morvek
