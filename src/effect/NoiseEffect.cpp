#include "effect/NoiseEffect.h"

#include "effect/FastFramePainter.h"

namespace morvek {

void NoiseEffect::init(std::int32_t width, std::int32_t height, bool painMode, const float* spectrum,
                       const std::uint32_t* picture) {
  width_ = width;
  height_ = height;
  painMode_ = painMode;
  spectrum_ = spectrum;
  picture_ = picture;
}

void NoiseEffect::setWidth(std::int32_t width, const std::uint32_t* picture) {
  width_ = width;
  picture_ = picture;
  if (limiter_) limiter_->setWidth(width, picture);
}

void NoiseEffect::render(std::uint32_t* pixels) { renderAt(pixels, rendered_); }

void NoiseEffect::limitFlashes(std::int64_t ticksPerSecond) {
  limiter_.emplace(width_, height_, painMode_, picture_, ticksPerSecond);
}

void NoiseEffect::renderAt(std::uint32_t* pixels, std::int64_t tick) {
  ++rendered_;
  plan_ = planFrame(std::span<const float, kSpectrumBins>(spectrum_, kSpectrumBins), height_, plan_);
  if (limiter_) plan_ = limiter_->limit(plan_, tick);
  frameNoiseStart_ = generator_.state();
  paintFrame(PaintJob{pixels, width_, height_, painMode_, picture_, plan_}, generator_);
}

void NoiseEffect::repaint(std::uint32_t* pixels) {
  NoiseGenerator again;
  again.setState(frameNoiseStart_);
  paintFrame(PaintJob{pixels, width_, height_, painMode_, picture_, plan_}, again);
}

}  // namespace morvek
