/*
 * Turns the words of the command line into a ParsedCommand, using CLI11 to split them and its own
 * parsers and wording for values and faults. Callbacks run while the words are read and leave
 * early by throwing Answer or BadValue, which parseCommandLine turns into a result. Rules that
 * involve several options are checked after the parse, because options may come in any order. The
 * value parsers return an empty optional, or a SizeResult with a message, and do not throw for bad
 * text themselves.
 */
#include "capture/CaptureOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "capture/AlphaFormats.h"

namespace morvek {

namespace {

// The whole text must be a number: from_chars stops at the first character it cannot use, so
// "60fps" ends early and is refused. Empty text, a leading space or plus sign, and a value too
// large for 64 bits are refused too.
std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string inQuotes(std::string_view text) {
  std::string result(1, '\'');
  result += text;
  result += '\'';
  return result;
}

/// A value the user gave that cannot be used; its message is the whole line shown.
struct BadValue : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// How parsing ended early: help or version asked for before anything went wrong.
struct Answer {
  // Thrown from a flag's callback to stop the parse at that word; it is not an exception class of
  // CLI11, so only its own handler in parseCommandLine takes it.
  CommandAction action;
};

// Bridges the parsers, which return nothing on bad text, and the parse, which is stopped by an
// exception. The message is built by the caller even when the value is good.
template <typename Value>
Value valueOr(std::optional<Value> value, std::string message) {
  if (!value) throw BadValue(message);
  return *value;
}

ParsedCommand failure(std::string error) { return ParsedCommand{CommandAction::Fail, {}, std::move(error)}; }

constexpr std::string_view kWholeTrack = "track";

/// The options with a value, each applied as soon as it is read, so that the first
/// problem in the order given is the one reported.
constexpr std::string_view kValueOptions[] = {"--seconds", "--fps", "--crf", "--size", "--gain", "--chapters",
                                              "--background"};
// Used only to recognise which flag CLI11 complains about. A flag added in parseCommandLine needs
// an entry here as well, or giving it a value is reported without its name.
constexpr std::string_view kFlags[] = {"--pain", "--lossless", "--flash-limit", "--flash-report", "--fill", "--alpha"};

}  // namespace

// Without a slash, substr(0, npos) is the whole text and the denominator is 1, so "60" gives 60/1.
// "120/2" is reduced to the same rate.
std::optional<FrameRate> parseFrameRate(std::string_view text) {
  const auto slash = text.find('/');
  const auto numerator = parseWholeNumber(text.substr(0, slash));
  const auto denominator = slash == std::string_view::npos ? std::optional<std::int64_t>(1)
                                                           : parseWholeNumber(text.substr(slash + 1));
  if (!numerator || !denominator || *numerator <= 0 || *denominator <= 0) return std::nullopt;
  // The terms are limited as written, before reduction: 2000000/2000000 is refused although it
  // equals 1. The limit also keeps the product below far inside 64 bits.
  if (*numerator > kMaxRateTerm || *denominator > kMaxRateTerm) return std::nullopt;
  const std::int64_t divisor = std::gcd(*numerator, *denominator);
  const FrameRate rate{*numerator / divisor, *denominator / divisor};
  // Compared by multiplying, since integer division would drop the fraction: 2001/2 is 1000.5
  // frames per second and 2001 > 1000 * 2 refuses it, where 2001 / 2 would give 1000 and pass.
  if (rate.numerator > kMaxFramesPerSecond * rate.denominator) return std::nullopt;
  return rate;
}

// The range is checked on the 64-bit value, so the cast to int cannot change it.
std::optional<int> parseCrf(std::string_view text) {
  const auto crf = parseWholeNumber(text);
  if (!crf || *crf < 0 || *crf > kMaxCrf) return std::nullopt;
  return static_cast<int>(*crf);
}

// from_chars reads exponents as well, so "1e2" is 100 seconds. It also accepts "inf" and "nan",
// which the range check below has to turn away.
std::optional<double> parseSeconds(std::string_view text) {
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negated comparison also turns away NaN.
  if (!(seconds > 0.0 && seconds <= kMaxCaptureSeconds)) return std::nullopt;
  return seconds;
}

// Names are tried first, because "720p" has no 'x' and would fail as a pair of numbers. The checks
// then go from form to range to evenness, and the first that fails gives the message.
SizeResult parseFrameSize(std::string_view text) {
  for (const NamedFrameSize& named : kNamedFrameSizes) {
    if (text == named.name) return {named.size, {}};
  }
  const auto failed = [&](const std::string& why) { return SizeResult{std::nullopt, "--size: " + inQuotes(text) + why}; };
  const auto cross = text.find('x');
  const auto width = parseWholeNumber(text.substr(0, cross));
  // Only the first 'x' separates: "1920x1080x2" leaves "1080x2" as the height, which is not a
  // whole number and is refused.
  const auto height = cross == std::string_view::npos ? std::nullopt : parseWholeNumber(text.substr(cross + 1));
  if (!width || !height) return failed(" is not a size such as 1920x1080, 720p, 1080p, 1440p or 2160p");
  // Works on the 64-bit values, so a huge side is reported as out of range; the casts to int at
  // the end come after this check.
  const auto outside = [](std::int64_t side) { return side < kMinFrameSide || side > kMaxFrameSide; };
  if (outside(*width) || outside(*height)) {
    return failed(" has a side outside " + std::to_string(kMinFrameSide) + " to " + std::to_string(kMaxFrameSide) +
                  " pixels");
  }
  if (*width % 2 != 0 || *height % 2 != 0) {
    // The suggestion adds the remainder to each side, so an odd side goes up by one and an even
    // one stays: 853x480 is answered with 854x480.
    return failed(" is odd; H.264 takes only even widths and heights (try " + std::to_string(*width + *width % 2) +
                  "x" + std::to_string(*height + *height % 2) + ")");
  }
  return {FrameSize{static_cast<int>(*width), static_cast<int>(*height)}, {}};
}

// Runs in three stages: declare the options, parse the words, then check the combinations and
// split the file names into music and output. `options` refers into `command`, so the callbacks
// fill the result directly, and an early return hands back a fresh ParsedCommand without the
// values read so far.
ParsedCommand parseCommandLine(std::span<const std::string_view> arguments) {
  ParsedCommand command{CommandAction::Capture, {}, {}};
  CaptureOptions& options = command.options;
  std::vector<std::string> files;

  CLI::App app;
  // Our own help and version, acting where they stand, and our own wording for every fault.
  app.set_help_flag();
  // Unknown options are collected instead of thrown, so that they can be reported after the parse
  // in this program's wording.
  app.allow_extras();
  // trigger_on_parse runs the callback when the word is met, not after the whole line. "--help
  // --crf x" therefore shows the help, while "--crf x --help" reports the bad value.
  app.add_flag_callback("-h,--help", [] { throw Answer{CommandAction::ShowHelp}; })->trigger_on_parse();
  app.add_flag_callback("--version", [] { throw Answer{CommandAction::ShowVersion}; })->trigger_on_parse();
  // disable_flag_override makes CLI11 reject "--pain=false" with an ArgumentMismatch, which is
  // answered below as a flag that takes no value.
  app.add_flag("--pain", options.painMode)->disable_flag_override();
  app.add_flag("--lossless", options.lossless)->disable_flag_override();
  app.add_flag("--flash-limit", options.flashLimit)->disable_flag_override();
  app.add_flag("--flash-report", options.flashReport)->disable_flag_override();
  app.add_flag("--fill", options.fill)->disable_flag_override();
  app.add_flag("--alpha", options.alpha)->disable_flag_override();
  // Each occurrence is applied at once, so a repeated option ends with its last value, yet an
  // earlier bad one still fails: "--crf 20 --crf 28" gives 28, "--crf x --crf 28" is an error.
  const auto valueOption = [&](const char* name, std::function<void(const std::string&)> apply) {
    return app.add_option_function<std::string>(name, std::move(apply))
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
  valueOption("--seconds", [&](const std::string& text) {
    // Assigned both ways, not just set to true, so that a later "--seconds 30" cancels an earlier
    // "--seconds track".
    options.wholeTrack = text == kWholeTrack;
    if (options.wholeTrack) return;
    // The limits in this message and the next two are written out as text; they must follow
    // kMaxCaptureSeconds, kMaxFramesPerSecond and kMaxCrf when those change.
    options.seconds = valueOr(parseSeconds(text), "--seconds: " + inQuotes(text) +
                                                      " is not 'track' or a number of seconds above 0 and at most 86400");
  });
  valueOption("--fps", [&](const std::string& text) {
    options.frameRate = valueOr(parseFrameRate(text), "--fps: " + inQuotes(text) +
                                                          " is not a frame rate such as 60 or 60000/1001 (at most 1000)");
  });
  // The option itself is kept because options.crf cannot tell a default 23 from a 23 the user
  // typed; count() can, and the checks against --lossless and --alpha need that.
  const CLI::Option* crf = valueOption("--crf", [&](const std::string& text) {
    options.crf = valueOr(parseCrf(text), "--crf: " + inQuotes(text) + " is not a whole number from 0 to 51");
  });
  valueOption("--size", [&](const std::string& text) {
    SizeResult size = parseFrameSize(text);
    options.size = valueOr(size.size, std::move(size.error));
  });
  valueOption("--gain", [&](const std::string& text) {
    options.gain = valueOr(parseGain(text), "--gain: " + inQuotes(text) + " is not " + kGainRangeText);
  });
  valueOption("--chapters", [&](const std::string& text) {
    // An empty chaptersPath stands for no chapters file, so an empty name would silently switch
    // the option off.
    if (text.empty()) throw BadValue("--chapters: a file name cannot be empty");
    options.chaptersPath = text;
  });
  valueOption("--background", [&](const std::string& text) {
    options.backdrop = valueOr(backdropChoiceOf(text), "--background: give a picture file (JPEG, PNG or WebP) or 'cover'");
  });
  // Takes the words that are not options, music and output together; which one is the output is
  // known only when all are read.
  app.add_option("files", files);

  // CLI11 reads the words in reverse order, from the last one.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const Answer& answer) {
    return ParsedCommand{answer.action, {}, {}};
  } catch (const BadValue& bad) {
    return failure(bad.what());
  } catch (const CLI::ArgumentMismatch& mismatch) {
    // An option with a value and nothing after it, or a flag given a value.
    const std::string_view what = mismatch.what();
    // The option is found by the start of CLI11's message. A name missing from the list, or a
    // message worded differently, falls through to the general answer at the end.
    for (const std::string_view name : kValueOptions) {
      if (!what.starts_with(std::string(name) + ":")) continue;
      if (name == "--gain") return failure(std::string("--gain needs a value: ") + kGainRangeText);
      return failure(std::string(name) + " needs a value");
    }
    for (const std::string_view name : kFlags) {
      // CLI11 names a flag here without its dashes.
      if (what.starts_with(std::string(name.substr(2)) + " ")) return failure(std::string(name) + " takes no value");
    }
    return failure("an option needs a value");
  } catch (const CLI::ParseError&) {
    return failure("cannot read the command line");
  }
  // What CLI11 did not take: the "--" that ended the options, and unknown options.
  for (const std::string& extra : app.remaining()) {
    // Only the name is quoted: "--colour=red" is reported as '--colour'. Without an equals sign
    // find gives npos and the whole word is shown.
    if (extra != "--") return failure("unknown option " + inQuotes(extra.substr(0, extra.find('='))));
  }

  // Must precede the uses of files.back() below, which need a non-empty list.
  if (files.size() < 2) return failure("expected two files or more, MUSIC.mp3... and OUTPUT.mp4");
  for (const std::string& file : files) {
    if (file.empty()) return failure("a file name cannot be empty");
  }
  // Output names are known to be non-empty here, so an unset chaptersPath, which is empty, cannot
  // match.
  if (options.chaptersPath == files.back()) return failure("--chapters and OUTPUT cannot be the same file");
  // Lossless keeps every bit already; a quality asked for beside it would be silently lost.
  if (crf->count() > 0 && options.lossless) return failure("--crf sets the H.264 quality and has no meaning with --lossless");
  if (options.alpha) {
    if (options.backdrop.kind != BackdropChoice::Kind::None) {
      return failure("--alpha and --background cannot go together: a picture behind the band leaves nothing to see through");
    }
    if (crf->count() > 0) return failure("--crf sets the H.264 quality and has no meaning with --alpha");
    // The output's name and --lossless together pick the format, so this waits until both are
    // known; a null result means that no alpha format fits the pair.
    if (alphaFormatFor(files.back(), options.lossless) == nullptr) return failure(kAlphaFormatsLine);
  }
  // The last name is copied out before it is removed, and what is left, at least one name, becomes
  // the music.
  options.outputPath = files.back();
  files.pop_back();
  options.musicPaths = std::move(files);
  // Checked last because the frame count depends on both options, whichever came first. A
  // whole-track capture is exempt: its length comes from the music and `seconds` is unused.
  if (!options.wholeTrack && frameCountFor(options.seconds, options.frameRate) < 1) {
    return failure("--seconds and --fps give a capture shorter than one frame");
  }
  return command;
}

// One literal, joined from its pieces. Its defaults and ranges are typed in, not taken from the
// constants, so changing kDefaultCrf, kDefaultFrameRate or kNamedFrameSizes means changing this
// text too.
std::string usageText() {
  return "Usage: morvek-capture [options] MUSIC.mp3 OUTPUT.mp4\n"
         "       morvek-capture [options] MUSIC... OUTPUT.mp4\n"
         "Renders the show for the music frame by frame, faster than real time, and\n"
         "writes it with the music into one video file. MUSIC is a sound file, a\n"
         "folder (its sound files in natural order, then its subfolders') or a\n"
         "playlist (M3U, M3U8, PLS or XSPF); several play one after another in the\n"
         "order given, back to back. A file that cannot be played is skipped with a\n"
         "line saying why. The music loops when it is shorter than the capture.\n"
         "\n"
         "Options:\n"
         "  --seconds N   length of the capture in seconds (default 120, one cycle of\n"
         "                the show, the music looped or cut to fit)\n"
         "  --seconds track\n"
         "                the music exactly once, to the last frame that carries it:\n"
         "                for a video of a whole song, album or mix, however long\n"
         "  --chapters FILE\n"
         "                writes each track's start time and name to FILE, one a\n"
         "                line, as video sites read them in a description\n"
         "                (0:00 First track). With several tracks the video always\n"
         "                carries one chapter per track; with one, only with this\n"
         "  --size WxH    frame size, such as 1920x1080, or 720p, 1080p, 1440p, 2160p\n"
         "                (even sides, 16 to 8192). The show is drawn at 1024x768 and\n"
         "                scaled to fit, its aspect kept, on black (default 1024x768)\n"
         "  --fill        the show takes the video's shape: 768 rows as wide as the\n"
         "                size's aspect needs (1366 for 16:9, 432 for 9:16), the band\n"
         "                across the whole width, scaled to the size with no black\n"
         "                sides; for vertical and square videos such as 1080x1920 and\n"
         "                1080x1080\n"
         "  --fps N       frames per second, whole or a fraction such as 60000/1001\n"
         "                (default 60)\n"
         "  --crf N       H.264 quality, as x264 knows it: 0 (best, largest) to 51\n"
         "                (smallest). Noise hardly compresses: the default 23 takes\n"
         "                about 125 MB a minute at 60 fps for music like the demo\n"
         "                track, 210 MB for loud music throughout; 28 a third of\n"
         "                that (not with --lossless)\n"
         "  --gain G      makes the music look G times louder to the show: a number\n"
         "                from 0.25 to 64 (default 1, the show as it was made)\n"
         "  --gain auto   follows the music's level, so that ordinary recordings,\n"
         "                far softer than the demo track, show bright and dark\n"
         "                passages; the same file gives the same video every time\n"
         "  --pain        picture mode: soft passages show the picture\n"
         "  --lossless    FFV1 video and FLAC sound in Matroska (default: H.264 and\n"
         "                AAC in MP4)\n"
         "  --alpha       a video with transparency, for editors and OBS: each pixel\n"
         "                white light whose opacity is its grey, the show's black\n"
         "                fully transparent. OUTPUT.webm: VP9 with alpha and Opus;\n"
         "                OUTPUT.mov: ProRes 4444 with alpha and PCM; with\n"
         "                --lossless, OUTPUT.mkv: FFV1 whose alpha is the grey\n"
         "                exactly, and FLAC\n"
         "  --background FILE\n"
         "                lays the band over a JPEG, PNG or WebP picture by the same\n"
         "                rule, the picture scaled to cover the frame, centred\n"
         "  --background cover\n"
         "                each track's own cover: the picture in its tags, else\n"
         "                cover.jpg, cover.png, folder.jpg or front.jpg beside it,\n"
         "                else black\n"
         "  --flash-limit keep large-area flashes within 3 a second (6 transitions of\n"
         "                light in any sixth of the frame), the limit for viewers who\n"
         "                are sensitive to light; the band still follows the music\n"
         "  --flash-report\n"
         "                after the video, print its worst second's transitions and\n"
         "                the seconds over that limit, measured on the frames written\n"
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
