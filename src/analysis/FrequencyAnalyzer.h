/// @file FrequencyAnalyzer.h
/// @brief Window, real FFT and magnitudes of one 2048-sample block: the show's view of the sound.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "effect/FrequencyBins.h"

namespace morvek {

/// Analyses mono blocks of kFftSize samples (full scale is -1..1, oldest sample
/// first). Bin k of the result is |X[k]| / 1024, X being the real FFT of the
/// Hann-windowed block: a full-scale sine centred on bin k reads 1.0 there
/// without a window and about 0.5 with it. Bins are k * 44100 / 2048 Hz apart.
class FrequencyAnalyzer {
 public:
  FrequencyAnalyzer();
  ~FrequencyAnalyzer();
  FrequencyAnalyzer(const FrequencyAnalyzer&) = delete;
  FrequencyAnalyzer& operator=(const FrequencyAnalyzer&) = delete;

  void analyze(std::span<const float, kFftSize> mono, SpectrumBuffer& out);

  /// Mixes a block of interleaved stereo frames to mono and analyses it: what one
  /// capture of the show does.
  void analyzeStereo(std::span<const float, 2 * kFftSize> stereo, SpectrumBuffer& out);

  /// Mixes interleaved stereo frames to mono as (L + R) / 2; `stereo` holds 2 * kFftSize values.
  static void mixToMono(std::span<const float, 2 * kFftSize> stereo, std::span<float, kFftSize> mono);

 private:
  struct FftPlan;
  std::unique_ptr<FftPlan> plan_;          //!< kissfft's real-FFT state
  std::array<float, kFftSize> window_;     //!< Hann coefficients
  std::array<float, kFftSize> windowed_;   //!< scratch: the block times the window
  std::array<float, kFftSize> mono_;       //!< scratch: the stereo block mixed down
};

}  // namespace morvek
