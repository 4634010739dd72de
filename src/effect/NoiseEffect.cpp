/*
 * Makes each frame's plan from the spectrum or holds the last one, passes it through the flash
 * limiter when there is one, and paints it. Mode changes wait as pending values until renderAt
 * takes them up between frames.
 */
#include "effect/NoiseEffect.h"

#include "effect/FastFramePainter.h"

#include <utility>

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
  // A waiting mode change must bring in a picture of the new width too, or the switch would
  // restore the old layout.
  if (pendingPainMode_) pendingPicture_ = picture;
  if (limiter_) limiter_->setWidth(width, picture);
}

// The tick is the count of earlier frames, so the first frame is at tick 0.
void NoiseEffect::render(std::uint32_t* pixels) { renderAt(pixels, rendered_); }

void NoiseEffect::limitFlashes(std::int64_t ticksPerSecond) {
  ticksPerSecond_ = ticksPerSecond;
  limiter_.emplace(width_, height_, painMode_, picture_, ticksPerSecond);
}

void NoiseEffect::setFlashLimit(bool on, std::int64_t ticksPerSecond) {
  // Asking for the setting already in force must not rebuild the limiter, which would lose its
  // count.
  if (on == limiter_.has_value()) return;
  if (!on) {
    limiter_.reset();
    return;
  }
  limitFlashes(ticksPerSecond);
  holdAsked_ = true;
}

void NoiseEffect::setPainMode(bool painMode, const std::uint32_t* picture) {
  // Compared with the mode last asked for, so asking for the old mode again replaces a change
  // still waiting.
  if (painMode == pendingPainMode_.value_or(painMode_)) return;
  pendingPainMode_ = painMode;
  pendingPicture_ = picture;
  if (limiter_) holdAsked_ = true;
}

// With 1000 ticks to a second and a limiter on, a mode change taken up at tick 5000 holds the plan
// through 5999, switches at 6000 and holds again until 7000.
void NoiseEffect::renderAt(std::uint32_t* pixels, std::int64_t tick) {
  ++rendered_;
  if (holdAsked_) steadyUntil_ = tick + ticksPerSecond_;
  holdAsked_ = false;
  bool steady = steadyUntil_ && tick < *steadyUntil_;
  if (pendingPainMode_ && !steady) {
    painMode_ = *std::exchange(pendingPainMode_, std::nullopt);
    picture_ = pendingPicture_;
    if (limiter_) {
      // The limiter counts regions of the new mode's shape; the second it has not counted is held steady.
      limitFlashes(ticksPerSecond_);
      steadyUntil_ = tick + ticksPerSecond_;
      steady = true;
    }
  }
  // A held plan is the light of the last frame again: the limiter sees no transition in it.
  if (!steady) plan_ = planFrame(std::span<const float, kSpectrumBins>(spectrum_, kSpectrumBins), height_, plan_);
  if (limiter_) plan_ = limiter_->limit(plan_, tick);
  // Saved before painting moves the generator on, because repaint has to start from the same
  // state.
  frameNoiseStart_ = generator_.state();
  paintFrame(PaintJob{pixels, width_, height_, painMode_, picture_, plan_}, generator_);
}

void NoiseEffect::repaint(std::uint32_t* pixels) {
  NoiseGenerator again;
  again.setState(frameNoiseStart_);
  paintFrame(PaintJob{pixels, width_, height_, painMode_, picture_, plan_}, again);
}

}  // namespace morvek
