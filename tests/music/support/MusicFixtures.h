/// @file MusicFixtures.h
/// @brief One loud and one soft piece of music in each format the desktop show is tested with.
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace morvek::e2e {

enum class Loudness {
  kLoud,  //!< white noise: the noise band
  kSoft,  //!< a quiet 5383 Hz tone on bin 250: the grey bar
};

std::string loudnessName(Loudness loudness);
void PrintTo(Loudness loudness, std::ostream* out);

/// A music format and how a test makes a file in it.
struct MusicFormat {
  const char* name;
  const char* extension;  //!< the usual one, without the dot
  /// Writes the music to `path`.
  void (*write)(Loudness loudness, const std::filesystem::path& path);
};

void PrintTo(const MusicFormat& format, std::ostream* out);

/// MP3 (lame), Ogg Vorbis, FLAC and WAV (sox), Opus (ffmpeg), and modules of ProTracker (MOD),
/// FastTracker 2 (XM), Scream Tracker 3 (S3M) and Impulse Tracker (IT).
std::span<const MusicFormat> musicFormats();

/// What the show says when the demo track is not in `folder`, its current one, newline included.
std::string missingDemoTrackLine(const std::filesystem::path& folder);

/// The format of that name in musicFormats(), such as "Wav".
const MusicFormat& musicFormat(std::string_view name);

}  // namespace morvek::e2e
