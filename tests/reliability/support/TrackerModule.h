/// @file TrackerModule.h
/// @brief Tracker modules written from scratch (MOD, XM, S3M, IT): one looped sample, held on one note.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace morvek::e2e {

/// Amiga period of the note C-3: the sample plays at 3,546,895 / 214 = 16,574 samples a second.
inline constexpr int kModulePeriodC3 = 214;
inline constexpr double kModuleSampleRate = 3546895.0 / kModulePeriodC3;

struct ModuleSample {
  std::vector<std::int8_t> data;  //!< an even number of samples, at most 131,070; looped whole
  int volume = 64;                //!< 0..64
  int channels = 4;               //!< how many of the four channels play it, 1..4
};

/// Writes an "M.K." module whose one pattern starts `sample` at C-3 on its channels and lets it
/// loop; the song repeats that pattern.
void writeProTrackerModule(const std::filesystem::path& path, const ModuleSample& sample);

/// FastTracker 2's linear frequencies play C-4 at 8,363 samples a second, so C-5 at twice that.
inline constexpr double kExtendedModuleSampleRate = 2 * 8363.0;

/// Writes an "Extended Module" (XM) whose one pattern starts `sample` at C-5 on its channels
/// and lets it loop; the song repeats that pattern.
void writeExtendedModule(const std::filesystem::path& path, const ModuleSample& sample);

/// Scream Tracker 3 plays C-4 at the sample's own rate, 8,363 here, so C-5 at twice that.
inline constexpr double kScreamTrackerSampleRate = 2 * 8363.0;

/// Writes a Scream Tracker 3 module (S3M) whose one pattern starts `sample` at C-5 on its
/// channels and lets it loop; the song repeats that pattern.
void writeScreamTrackerModule(const std::filesystem::path& path, const ModuleSample& sample);

/// Impulse Tracker plays C-5 at the rate the sample names, 16,726 here.
inline constexpr double kImpulseTrackerSampleRate = 2 * 8363.0;

/// Writes an Impulse Tracker module (IT, in sample mode) whose one pattern starts `sample` at C-5
/// on its channels and lets it loop; the song repeats that pattern.
void writeImpulseTrackerModule(const std::filesystem::path& path, const ModuleSample& sample);

/// `cycles` periods of a full-scale sine in `length` samples: loops seamlessly at any length.
std::vector<std::int8_t> sineSample(int cycles, int length);

/// Full-scale white noise, the same bytes every run.
std::vector<std::int8_t> noiseSample(int length);

}  // namespace morvek::e2e
