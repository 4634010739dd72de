/// @file CaptureTools.h
/// @brief Runs morvek-capture and the FFmpeg command-line tools for the end-to-end tests, and makes fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Shell.h"

namespace morvek::testing_support {

using test::CommandResult;
using test::runCommand;

/// Runs the morvek-capture under test with these arguments (each quoted).
CommandResult runCapture(const std::vector<std::string>& arguments);

using ScratchDirectory = test::TempDir;

/// One passage of a fixture: sox `synth` arguments (empty for silence) and its length in seconds.
struct Passage {
  std::string synth;
  double seconds;
};

/// Writes 44,100 Hz stereo MP3 `path` made of the passages one after another (sox + lame).
void makeMp3(const std::filesystem::path& path, const std::vector<Passage>& passages);

/// What ffprobe says of the first stream of `type` ("v" or "a"): the stream's `entries`
/// (comma-separated) and the file's duration, by name. Video frames are counted (nb_read_frames).
std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const std::string& type,
                                               const std::string& entries);

/// Every video frame decoded to bgr0, as 0x00RRGGBB pixels, frame after frame.
std::vector<std::uint32_t> decodeFrames(const std::filesystem::path& file);

/// The number of stereo sound frames the file decodes to at 44,100 Hz.
std::int64_t decodedSoundFrames(const std::filesystem::path& file);

}  // namespace morvek::testing_support
