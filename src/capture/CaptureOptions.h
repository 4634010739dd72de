/// @file CaptureOptions.h
/// @brief The command line of morvek-capture: its options, their checks and the help text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "capture/FrameTiming.h"

namespace morvek {

constexpr double kDefaultCaptureSeconds = 120.0;  //!< one cycle of the show
constexpr FrameRate kDefaultFrameRate{60, 1};
constexpr double kMaxCaptureSeconds = 24.0 * 60.0 * 60.0;
constexpr std::int64_t kMaxFramesPerSecond = 1000;
constexpr std::int64_t kMaxRateTerm = 1000000;  //!< largest numerator or denominator of --fps
/// x264's constant rate factor: 0 keeps every detail, 51 the fewest bytes; 23 is x264's own default.
constexpr int kDefaultCrf = 23;
constexpr int kMaxCrf = 51;

struct CaptureOptions {
  double seconds = kDefaultCaptureSeconds;
  FrameRate frameRate = kDefaultFrameRate;
  bool painMode = false;
  bool lossless = false;  //!< FFV1 and FLAC in Matroska instead of H.264 and AAC in MP4
  std::string musicPath;
  std::string outputPath;
  int crf = kDefaultCrf;  //!< the H.264 quality, size against detail
};

enum class CommandAction { Capture, ShowHelp, ShowVersion, Fail };

struct ParsedCommand {
  CommandAction action = CommandAction::Fail;
  CaptureOptions options;  //!< meaningful for Capture
  std::string error;       //!< one line, for Fail
};

/// `arguments` excludes the program name. Options may come before, between or after the
/// two file names, as `--name value` or `--name=value`; `--` ends the options.
ParsedCommand parseCommandLine(std::span<const std::string_view> arguments);

/// A whole number ("60") or a fraction of whole numbers ("60000/1001"), reduced, positive,
/// at most kMaxFramesPerSecond.
std::optional<FrameRate> parseFrameRate(std::string_view text);

/// A whole number from 0 to kMaxCrf.
std::optional<int> parseCrf(std::string_view text);

/// A decimal number of seconds above 0 and at most kMaxCaptureSeconds.
std::optional<double> parseSeconds(std::string_view text);

std::string usageText();

}  // namespace morvek
