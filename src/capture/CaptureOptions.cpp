#include "capture/CaptureOptions.h"

#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

namespace morvek {

namespace {

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) {
  std::string result(1, '\'');
  result += text;
  result += '\'';
  return result;
}

/// The options that take a value, and where each value goes.
struct ValueOption {
  std::string_view name;
  std::string (*apply)(CaptureOptions&, std::string_view);  //!< empty result, or the error
};

std::string applySeconds(CaptureOptions& options, std::string_view text) {
  const auto seconds = parseSeconds(text);
  if (!seconds) return "--seconds: " + quoted(text) + " is not a number of seconds above 0 and at most 86400";
  options.seconds = *seconds;
  return {};
}

std::string applyFrameRate(CaptureOptions& options, std::string_view text) {
  const auto rate = parseFrameRate(text);
  if (!rate) return "--fps: " + quoted(text) + " is not a frame rate such as 60 or 60000/1001 (at most 1000)";
  options.frameRate = *rate;
  return {};
}

std::string applyCrf(CaptureOptions& options, std::string_view text) {
  const auto crf = parseCrf(text);
  if (!crf) return "--crf: " + quoted(text) + " is not a whole number from 0 to 51";
  options.crf = *crf;
  return {};
}

constexpr ValueOption kValueOptions[] = {
    {"--seconds", applySeconds}, {"--fps", applyFrameRate}, {"--crf", applyCrf}};

ParsedCommand failure(std::string error) { return ParsedCommand{CommandAction::Fail, {}, std::move(error)}; }

}  // namespace

std::optional<FrameRate> parseFrameRate(std::string_view text) {
  const auto slash = text.find('/');
  const auto numerator = parseWholeNumber(text.substr(0, slash));
  const auto denominator = slash == std::string_view::npos ? std::optional<std::int64_t>(1)
                                                           : parseWholeNumber(text.substr(slash + 1));
  if (!numerator || !denominator || *numerator <= 0 || *denominator <= 0) return std::nullopt;
  if (*numerator > kMaxRateTerm || *denominator > kMaxRateTerm) return std::nullopt;
  const std::int64_t divisor = std::gcd(*numerator, *denominator);
  const FrameRate rate{*numerator / divisor, *denominator / divisor};
  if (rate.numerator > kMaxFramesPerSecond * rate.denominator) return std::nullopt;
  return rate;
}

std::optional<int> parseCrf(std::string_view text) {
  const auto crf = parseWholeNumber(text);
  if (!crf || *crf < 0 || *crf > kMaxCrf) return std::nullopt;
  return static_cast<int>(*crf);
}

std::optional<double> parseSeconds(std::string_view text) {
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negated comparison also turns away NaN.
  if (!(seconds > 0.0 && seconds <= kMaxCaptureSeconds)) return std::nullopt;
  return seconds;
}

ParsedCommand parseCommandLine(std::span<const std::string_view> arguments) {
  ParsedCommand command{CommandAction::Capture, {}, {}};
  CaptureOptions& options = command.options;
  std::vector<std::string_view> files;
  bool optionsEnded = false;
  bool crfGiven = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      return ParsedCommand{CommandAction::ShowHelp, {}, {}};
    } else if (argument == "--version") {
      return ParsedCommand{CommandAction::ShowVersion, {}, {}};
    } else if (argument == "--pain") {
      options.painMode = true;
    } else if (argument == "--lossless") {
      options.lossless = true;
    } else {
      const std::string_view name = argument.substr(0, argument.find('='));
      const ValueOption* option = nullptr;
      for (const ValueOption& candidate : kValueOptions) {
        if (candidate.name == name) option = &candidate;
      }
      if (option == nullptr) return failure("unknown option " + quoted(name));
      std::string_view value;
      if (name.size() < argument.size()) {
        value = argument.substr(name.size() + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return failure(std::string(name) + " needs a value");
      }
      if (std::string error = option->apply(options, value); !error.empty()) return failure(std::move(error));
      crfGiven = crfGiven || name == "--crf";
    }
  }

  if (files.size() != 2) return failure("expected two files, MUSIC.mp3 and OUTPUT.mp4");
  if (files[0].empty() || files[1].empty()) return failure("a file name cannot be empty");
  // Lossless keeps every bit already; a quality asked for beside it would be silently lost.
  if (crfGiven && options.lossless) return failure("--crf sets the H.264 quality and has no meaning with --lossless");
  options.musicPath = files[0];
  options.outputPath = files[1];
  if (frameCountFor(options.seconds, options.frameRate) < 1) {
    return failure("--seconds and --fps give a capture shorter than one frame");
  }
  return command;
}

std::string usageText() {
  return "Usage: morvek-capture [options] MUSIC.mp3 OUTPUT.mp4\n"
         "Renders the show for MUSIC.mp3 frame by frame, faster than real time, and\n"
         "writes it with the music into one video file. The music loops when it is\n"
         "shorter than the capture.\n"
         "\n"
         "Options:\n"
         "  --seconds N   length of the capture in seconds (default 120, one cycle)\n"
         "  --fps N       frames per second, whole or a fraction such as 60000/1001\n"
         "                (default 60)\n"
         "  --crf N       H.264 quality, as x264 knows it: 0 (best, largest) to 51\n"
         "                (smallest). Noise hardly compresses: the default 23 takes\n"
         "                about 125 MB a minute at 60 fps for music like the demo\n"
         "                track, 210 MB for loud music throughout; 28 a third of\n"
         "                that (not with --lossless)\n"
         "  --pain        picture mode: soft passages show the picture\n"
         "  --lossless    FFV1 video and FLAC sound in Matroska (default: H.264 and\n"
         "                AAC in MP4)\n"
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "OUTPUT replaces an existing file only when the video is complete, keeping\n"
         "its permission bits; a symbolic link's target is written. A character\n"
         "device or FIFO (such as /dev/null, for a trial run) is written into; there\n"
         "the container is Matroska with --lossless, else chosen by the name's\n"
         "extension, else MP4. A disk (block device) is refused.\n"
         "\n"
         "Exit status: 0 when the video was written, 1 when the capture failed,\n"
         "2 for bad options, 128 + N when ended by signal N (INT, TERM, HUP, QUIT),\n"
         "which removes the unfinished file.\n";
}

}  // namespace morvek
