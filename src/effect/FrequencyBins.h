/// @file FrequencyBins.h
/// @brief The spectrum that the audio side captures and the effect reads, with its sizes.
#pragma once

#include <array>
#include <cstddef>

namespace morvek {

constexpr std::size_t kFftSize = 2048;               //!< samples in one analysis window
constexpr std::size_t kSpectrumBins = kFftSize / 2;  //!< magnitudes kept per capture
constexpr int kSampleRate = 44100;                   //!< Hz; bin k sits at k * kSampleRate / kFftSize

/// Bin k holds the magnitude of FFT bin k of the newest audible window, on the
/// scale written down in FrequencyAnalyzer.h. All zero until the first capture.
using SpectrumBuffer = std::array<float, kSpectrumBins>;

}  // namespace morvek
