/// @file FlashLimiter.h
/// @brief Keeps the show within the flash limit: the brightest plan for the next frame whose light stays within it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effect/FlashMeasure.h"
#include "effect/FramePlan.h"

namespace morvek {

/// The noise's region means stray from the table's by less than this: a region holds 21,760 pixels
/// at 1024 x 768, and the stray of their mean stays near 0.002, rarely beyond 0.005. A narrower
/// frame's regions hold fewer pixels, and their mean strays further: see noiseLightMargin.
constexpr double kNoiseLightMargin = 0.015;
constexpr double kMarginRegionPixels = 21760.0;  //!< the region kNoiseLightMargin is found for
constexpr double kWidestNoiseLightMargin = 0.04;

/// The margin for the noise in `regions`: kNoiseLightMargin for a region as large as the show's
/// own or larger; for a smaller one it grows as one over the square root of its pixels, up to
/// kWidestNoiseLightMargin. Where even that is too little for the brightest noise (a region of
/// 2 or 3 columns), the limiter paints no brighter noise than keeps within it.
double noiseLightMargin(const FlashRegions& regions);

/// The band's mean relative luminance at level i / 255, for i = 0..255: the noise is (r mod 255)
/// times the level, with r uniform over 0..32767, so its light is known without a pixel.
const std::array<double, 256>& noiseBandLuminance();

/// The level the limiter paints for the table's entry i.
inline float flashLevel(int step) { return static_cast<float>(step) / 255.0f; }

/// Chooses, frame by frame, the plan to paint in place of the one the music asks for, so that no
/// region makes more than kFlashLimit transitions within any second by FlashMeasure's count.
/// Every region's light is predicted from the plan (tables for the noise, the bar's and the
/// picture's region means found once), and each region runs the measure's own count with room
/// for the noise's stray: swings count from kFlashSwing - 2 kNoiseLightMargin, and a swing's far
/// extreme may be anywhere its light stays within 2 kNoiseLightMargin of it. A swing that would
/// be a seventh within its second is held back: the band stays lit, or stays dark, as much as it
/// must and no more. Smaller swings pass untouched, and a louder frame never gets less light
/// than a quieter one would in the same moment.
class FlashLimiter {
 public:
  /// `picture` (width * height grey levels) is read here only, in picture mode. Times are ticks,
  /// ticksPerSecond to a second.
  FlashLimiter(std::int32_t width, std::int32_t height, bool painMode, const std::uint32_t* picture,
               std::int64_t ticksPerSecond);

  /// Frames are `width` wide from now on, `picture` laid out at that width; what has been
  /// counted stays, since the band lights every region row as before.
  void setWidth(std::int32_t width, const std::uint32_t* picture);

  /// The plan to paint at `tick` (never earlier than the last one) for the one the music asks for.
  FramePlan limit(const FramePlan& wanted, std::int64_t tick);

 private:
  /// One region's swings, counted as the measure counts them, with room for the noise.
  struct Swings {
    enum class Phase : std::uint8_t { Start, Rising, Falling };
    Phase phase = Phase::Start;
    bool any = false;
    double low = 0.0;          //!< Start: lowest light so far
    double high = 0.0;         //!< Start: highest light so far
    double far = 0.0;          //!< the far extreme of the swing under way
    std::int64_t farTick = 0;  //!< the last tick the far extreme might have been reached at
    std::array<std::int64_t, 8> done{};  //!< ticks of finished swings, oldest first, as a ring
    std::uint8_t doneFirst = 0;
    std::uint8_t doneCount = 0;
  };
  /// The open interval of light a region may take at the next frame.
  struct Room {
    double above = -1.0;  //!< light must be greater
    double below = 2.0;   //!< light must be smaller
    bool allows(double light) const { return light > above && light < below; }
  };
  enum class Kind { Loud, Bar, Picture, Black };

  Room roomOf(Swings& swings, std::int64_t tick) const;
  void update(Swings& swings, double light, std::int64_t tick) const;
  double lightOf(Kind kind, int step, int region) const;
  double rowLight(Kind kind, int step, int row) const;  //!< Loud or Bar: the same in every region of a row
  bool allowsFixed(Kind kind) const;
  /// The steps (levels for Loud, greys for Bar) every region allows, as [first, last]; empty
  /// when first > last.
  std::pair<int, int> allowedSteps(Kind kind, int lastStep) const;
  FramePlan planOf(Kind kind, int step, const FramePlan& wanted) const;

  std::int32_t height_;
  bool painMode_;
  double countedSwing_ = 0.0;  //!< a swing the limiter counts: the measure's less the noise's stray on both sides
  double farReach_ = 0.0;      //!< light this close to a swing's far extreme may, painted, be that extreme
  int brightestLoudStep_ = 0;  //!< the brightest noise whose regions' stray keeps within the margin
  std::int64_t ticksPerSecond_;
  int regions_;  //!< followed regions: one per region row without the picture, each one with it
  std::vector<Swings> swings_;
  std::vector<Room> rooms_;
  std::array<double, FlashRegions::kAcross> loudCover_{};  //!< share of each region row under the LOUD band
  std::array<double, FlashRegions::kAcross> barCover_{};   //!< share under the SOFT bar
  std::array<double, FlashRegions::kCount> pictureLight_{};  //!< picture at quarter brightness
  Kind lastKind_ = Kind::Black;
  int lastStep_ = 0;
};

}  // namespace morvek
