/// @file MusicDecoder.h
/// @brief Reads a music file into stereo float samples at the show's sample rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvek {

/// Decodes the first audio stream of the file at `path` (a file name, whatever it
/// holds), resampled to kSampleRate as interleaved stereo float (full scale -1..1);
/// every part plays at its own rate when rate, layout or sample format change midway. Stops after `maxFrames` stereo
/// frames, because a capture never needs more than its own length. Packets that do
/// not decode are skipped, as players do. Throws CaptureError when the file cannot
/// be opened, has no audio, or yields no sound at all.
std::vector<float> decodeMusic(const std::string& path, std::int64_t maxFrames);

}  // namespace morvek
