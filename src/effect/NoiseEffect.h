/// @file NoiseEffect.h
/// @brief Turns the current spectrum into one frame: a noise band, a grey bar, the picture or black.
#pragma once

#include <cstdint>
#include <optional>

#include "effect/FlashLimiter.h"
#include "effect/FramePlan.h"
#include "effect/NoiseGenerator.h"
#include "effect/FrequencyBins.h"

namespace morvek {

class NoiseEffect {
 public:
  virtual ~NoiseEffect() = default;

  /// Stores the frame size, the mode and the two buffers; they must outlive the
  /// effect. The band limits need height >= 364; the show draws kFrameHeight rows at any
  /// width from kMinFrameSide to kMaxFrameSide (FrameGeometry.h). `picture` holds
  /// width * height grey levels (framedPicture lays the picture out at a width).
  virtual void init(std::int32_t width, std::int32_t height, bool painMode, const float* spectrum,
                    const std::uint32_t* picture);

  /// From the next frame on, frames are `width` wide, with `picture` laid out at that width
  /// (it must outlive the effect, or the next call). The noise goes on where it was and the
  /// flash limit keeps what it has counted: a window that changes its shape is the same show.
  void setWidth(std::int32_t width, const std::uint32_t* picture);

  /// Writes all width * height pixels of the frame to a tightly packed buffer.
  virtual void render(std::uint32_t* pixels);

  /// From now on, keeps the frames within the flash limit (FlashLimiter). Frame times are ticks
  /// of the clock handed to renderAt, ticksPerSecond to a second. After init.
  void limitFlashes(std::int64_t ticksPerSecond);

  /// render for a frame shown at `tick`; only the flash limit reads the time.
  void renderAt(std::uint32_t* pixels, std::int64_t tick);

  /// While the show runs (a desk steering it): the flash limit on or off from the next frame.
  /// Switched on, the light is held steady for a second first, since the limiter has not
  /// counted the second before.
  void setFlashLimit(bool on, std::int64_t ticksPerSecond);
  /// While the show runs: picture mode on or off, `picture` laid out at the frames' width.
  /// Within the flash limit the light is held steady for a second before the change and for a
  /// second after it, so that the change, one transition, never adds to a full second's count.
  void setPainMode(bool painMode, const std::uint32_t* picture);
  /// The last frame again, at the width set since: its plan and the noise it started from. It
  /// counts as no frame, and the flash limit and the noise that follows are left as they were,
  /// so that a held frame can take a window's new shape.
  void repaint(std::uint32_t* pixels);

  const FramePlan& plan() const { return plan_; }  //!< the last rendered frame's plan, as painted
  NoiseGenerator& generator() { return generator_; }

 private:
  const std::uint32_t* picture_ = nullptr;  //!< not owned
  const float* spectrum_ = nullptr;         //!< not owned, kSpectrumBins floats
  bool painMode_ = false;
  FramePlan plan_;                          //!< bandGrey and pictureOn carry over LOUD frames
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  NoiseGenerator generator_;                //!< the show's only source of noise
  std::uint32_t frameNoiseStart_ = NoiseGenerator::kSeed;  //!< the generator's state as the last frame began
  std::optional<FlashLimiter> limiter_;     //!< only with the flash limit
  std::int64_t rendered_ = 0;               //!< frames so far: render's ticks
  std::int64_t ticksPerSecond_ = 1;         //!< of the flash limit's clock
  bool holdAsked_ = false;                  //!< the next frame starts a second of steady light
  std::optional<std::int64_t> steadyUntil_;  //!< the plan is held, not made, until this tick
  std::optional<bool> pendingPainMode_;     //!< asked for, switched once the light has been steady
  const std::uint32_t* pendingPicture_ = nullptr;
};

}  // namespace morvek
