/// @file CaptureOptions.h
/// @brief The command line of morvek-capture: its options, their checks and the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/SpectrumGain.h"
#include "backdrop/Backdrop.h"
#include "effect/FrameGeometry.h"
#include "effect/ShowCycle.h"
#include "frames/FramePlacement.h"
#include "frames/FrameTiming.h"

namespace morvek {

constexpr double kDefaultCaptureSeconds = kCycleMs / 1000.0;  //!< one cycle of the show
constexpr FrameRate kDefaultFrameRate{60, 1};
constexpr double kMaxCaptureSeconds = 24.0 * 60.0 * 60.0;
constexpr std::int64_t kMaxFramesPerSecond = 1000;
constexpr std::int64_t kMaxRateTerm = 1000000;  //!< largest numerator or denominator of --fps
/// x264's constant rate factor: 0 keeps every detail, 51 the fewest bytes; 23 is x264's own default.
constexpr int kDefaultCrf = 23;
constexpr int kMaxCrf = 51;

/// The usual 16:9 sizes of video sites, by the names they go by.
struct NamedFrameSize {
  std::string_view name;
  FrameSize size;
};
constexpr NamedFrameSize kNamedFrameSizes[] = {
    {"720p", {1280, 720}}, {"1080p", {1920, 1080}}, {"1440p", {2560, 1440}}, {"2160p", {3840, 2160}}};

/// Which part of how many a machine makes: segment s belongs to part s mod count + 1, so every
/// part gets its share of the work whatever the video's length, known or not before the music
/// is decoded.
struct PartNumber {
  int index = 1;  //!< 1..count
  int count = 1;
  bool holds(std::int64_t segment) const { return segment % count == index - 1; }
  friend bool operator==(const PartNumber&, const PartNumber&) = default;
};
constexpr int kMaxParts = 10000;

struct CaptureOptions {
  double seconds = kDefaultCaptureSeconds;
  FrameRate frameRate = kDefaultFrameRate;
  bool painMode = false;
  bool lossless = false;  //!< FFV1 and FLAC in Matroska instead of H.264 and AAC in MP4
  /// The music named, in order: files, and the folders and playlists that stand for theirs.
  std::vector<std::string> musicPaths;
  std::string outputPath;
  int crf = kDefaultCrf;  //!< the H.264 quality, size against detail
  FrameSize size = kShowFrameSize;
  bool fill = false;  //!< the show's frames take the video's shape (showFrameFor), not 4:3 on black
  bool wholeTrack = false;  //!< the music once through, however long; `seconds` is unused then
  GainSetting gain;         //!< on every frame's spectrum; the default changes nothing
  bool flashLimit = false;  //!< keep the frames within the flash limit (FlashLimiter)
  bool flashReport = false;  //!< measure the frames written for flashes and say what was found
  /// Where the chapters' start times go as text, for a video's description; empty: nowhere.
  /// Given, it also puts chapters in the video when the music is a single track.
  std::string chaptersPath;
  /// A video with an alpha channel in the format the output's name picks (alphaFormatFor).
  bool alpha = false;
  /// The picture behind the band; Kind::None changes nothing.
  BackdropChoice backdrop;
  /// With --segments (or --part, --join): the video made in fixed-length segments, each by an
  /// encoder of its own on a pool of workers. Without it, one encoder makes the video it always made.
  bool segments = false;
  /// With --part K/N: only that part's segments, into a part file at outputPath.
  std::optional<PartNumber> part;
  /// With --join: musicPaths are the part files, joined into outputPath; nothing else is read.
  bool join = false;
};

enum class CommandAction { Capture, ShowHelp, ShowVersion, Fail };

struct ParsedCommand {
  CommandAction action = CommandAction::Fail;
  CaptureOptions options;  //!< meaningful for Capture
  std::string error;       //!< one line, for Fail
};

/// `arguments` excludes the program name. Options may come before, between or after the
/// file names (one music argument or more, then the output), as `--name value` or `--name=value`; `--` ends the options. The first
/// of help, version or a bad value, in the order given, decides.
ParsedCommand parseCommandLine(std::span<const std::string_view> arguments);

/// A whole number ("60") or a fraction of whole numbers ("60000/1001"), reduced, positive,
/// at most kMaxFramesPerSecond.
std::optional<FrameRate> parseFrameRate(std::string_view text);

/// A whole number from 0 to kMaxCrf.
std::optional<int> parseCrf(std::string_view text);

/// "K/N": part K of N, 1 <= K <= N <= kMaxParts.
std::optional<PartNumber> parsePartNumber(std::string_view text);

/// A decimal number of seconds above 0 and at most kMaxCaptureSeconds.
std::optional<double> parseSeconds(std::string_view text);

/// "WIDTHxHEIGHT" in whole pixels, or one of kNamedFrameSizes. Sides must lie within
/// kMinFrameSide..kMaxFrameSide and be even, since H.264's 4:2:0 colour takes only even sizes;
/// the error is a sentence for the user.
struct SizeResult {
  std::optional<FrameSize> size;
  std::string error;  //!< when there is no size: what is wrong with the text
};
SizeResult parseFrameSize(std::string_view text);

std::string usageText();

}  // namespace morvek
