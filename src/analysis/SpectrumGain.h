/// @file SpectrumGain.h
/// @brief The gain on the captured spectrum: a fixed factor, or one that follows the level of the music.
#pragma once

#include <optional>
#include <string_view>

#include "effect/FramePlan.h"
#include "effect/FrequencyBins.h"

namespace morvek {

constexpr float kMinGain = 0.25f;
constexpr float kMaxGain = 64.0f;
constexpr char kGainRangeText[] = "a number from 0.25 to 64, or auto";

/// What the user asked for: a fixed factor, or the automatic rule.
struct GainSetting {
  bool automatic = false;
  float factor = 1.0f;  //!< used when not automatic; 1 leaves every frame as it is without a gain
  bool operator==(const GainSetting&) const = default;
};

/// "auto", or a decimal from kMinGain to kMaxGain ("8", "0.5", "2.75"); nullopt for anything else.
std::optional<GainSetting> parseGain(std::string_view text);

/// Scales each freshly captured spectrum before the effect reads it. Only the magnitudes grow:
/// the effect's thresholds, its cap and its painting are what they always are, so a gain of G
/// draws exactly what G times louder music would.
///
/// The automatic rule is causal: each factor depends only on the captures up to and including
/// the current one, so a capture renders the same frames on every run and live input works the
/// same way. It works on loudnessSum() and takes the smaller of two factors:
/// - one that puts the music's running level (a mean of the log of the sum over about
///   kRunningSeconds) at kRunningTarget, so a quieter passage brightens again within a few
///   seconds and music mastered at any level lands in the middle of the noise's brightness;
/// - one that keeps the loudest recent capture, this one included, at kPeakCeiling: a louder
///   passage comes down in the very frame it arrives, and the ceiling lets go again at
///   kPeakReleaseDbPerSecond once it has passed.
/// Captures too faint to light the band at any gain (silence, a background hiss) leave the
/// running level as it is, and the factor never leaves kMinGain..kMaxGain: silence has nothing
/// to scale, and a hiss far below the music stays under the loud threshold at the largest factor.
class SpectrumGain {
 public:
  static constexpr double kRunningTarget = 0.65;          //!< level of the running mean, of the cap 1.0
  static constexpr double kRunningSeconds = 1.0;          //!< time constant of the running mean
  static constexpr double kPeakCeiling = 0.85;            //!< no capture brighter, unless at kMinGain
  static constexpr double kPeakReleaseDbPerSecond = 40.0;  //!< how fast a passed peak lets go
  static constexpr float kAutoStart = 16.0f;              //!< the factor before any music: a middle one, in log terms
  static constexpr double kLongestStep = 0.25;            //!< seconds; a stall counts as no longer than this
  /// Below this sum even kMaxGain leaves a capture under the loud threshold.
  static constexpr double kFaintestTracked = kLoudThreshold / kMaxGain;

  explicit SpectrumGain(GainSetting setting = {});

  /// Call once per fresh capture, in order. `secondsSincePrevious` is the time since the
  /// previous capture (0 for the first): 1 / fps in a capture, the clock's step in the show.
  void apply(SpectrumBuffer& spectrum, double secondsSincePrevious);

  float factor() const { return factor_; }  //!< the factor applied last (the starting one before that)

 private:
  float nextAutomaticFactor(const SpectrumBuffer& spectrum, double secondsSincePrevious);

  bool automatic_;
  float factor_;
  double logRunning_ = 0.0;  //!< automatic only: natural log of the running level
  double peak_ = 0.0;        //!< automatic only: the loudest recent sum, released over time
};

}  // namespace morvek
