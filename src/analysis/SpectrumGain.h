/// @file SpectrumGain.h
/// @brief The gain on the captured spectrum: a fixed factor, or one that follows the music so ordinary recordings show.
#pragma once

#include <optional>
#include <string_view>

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

/// Scales each freshly captured spectrum before the effect reads it, so that the show sees the
/// music as if it were that many times louder: the thresholds, the cap and the painting stay.
///
/// The automatic rule is causal: each factor depends only on the captures up to and including
/// the current one, so a capture renders the same frames on every run and live input works the
/// same way. It follows an envelope of the effect's loudness sum (the ten bins it adds), in the
/// log domain: the envelope jumps up at once to any louder capture, so a louder passage is
/// brought under the cap in the very frame it arrives, and sinks by kReleaseDbPerSecond while the
/// music is quieter, so the picture brightens again within a few seconds. The factor puts the
/// envelope at kAutoTarget of the cap and stays within kMinGain..kMaxGain, which keeps digital
/// silence black and a faint hiss below the loud threshold.
class SpectrumGain {
 public:
  static constexpr double kAutoTarget = 0.8;          //!< where the envelope lands, as a fraction of the cap
  static constexpr double kReleaseDbPerSecond = 6.0;  //!< how fast the envelope sinks in quieter music
  static constexpr float kAutoStart = 16.0f;          //!< the factor before any music: fits typical recordings
  static constexpr double kLongestStep = 0.25;        //!< seconds; a stall does not release the envelope further

  explicit SpectrumGain(GainSetting setting = {});

  /// Call once per fresh capture, in order. `secondsSincePrevious` is the time since the
  /// previous capture (0 for the first): 1 / fps in a capture, the clock's step in the show.
  void apply(SpectrumBuffer& spectrum, double secondsSincePrevious);

  float factor() const { return factor_; }  //!< the factor applied last (the starting one before that)

 private:
  float nextAutomaticFactor(const SpectrumBuffer& spectrum, double secondsSincePrevious);

  bool automatic_;
  float factor_;
  double envelope_;  //!< automatic only: the loudness sum that the factor maps to kAutoTarget
};

/// The effect's loudness: its ten bins added in its order, in double.
double loudnessSum(const SpectrumBuffer& spectrum);

}  // namespace morvek
