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

void NoiseEffect::render(std::uint32_t* pixels) {
  plan_ = planFrame(std::span<const float, kSpectrumBins>(spectrum_, kSpectrumBins), height_, plan_);
  paintFrame(PaintJob{pixels, width_, height_, painMode_, picture_, plan_}, generator_);
}

}  // namespace morvek
