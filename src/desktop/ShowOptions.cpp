/// @file ShowOptions.cpp
/// @brief Reads morvek's command line with CLI11, in this program's own words.
#include "desktop/ShowOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/SpectrumGain.h"

namespace morvek {

namespace {

// Turns the arguments into a ShowCommand that either says what to run or carries the reason for a
// refusal. CLI11 only sorts the words into local strings and flags. The helpers here, with
// parseGain and backdropChoiceOf, then turn each string into a checked value or nothing, and
// parseShowCommandLine words the refusal. Actions that only print are settled first, then leftover
// words, then the show's own options, where the first bad one ends the reading.
std::string inQuotes(std::string_view text) {
  std::string result(1, '\'');
  result += text;
  result += '\'';
  return result;
}

/// Named fields only, so that the command can grow without these lines changing.
ShowCommand withAction(ShowAction action) {
  ShowCommand command;
  command.action = action;
  return command;
}

// Every refusal of parseShowCommandLine is built here, so a Fail command comes with its reason
// while the other fields keep their defaults.
ShowCommand failure(std::string error) {
  ShowCommand command = withAction(ShowAction::Fail);
  command.error = std::move(error);
  return command;
}

// Serves two refusals: --background with no value after it, and a value that backdropChoiceOf
// turns away.
constexpr char kBackgroundNeeds[] = "--background needs a picture file (JPEG, PNG or WebP) or 'cover'";
// kDelayRangeText and the --delay entry of showUsageText spell this number out again, so the three
// have to change together.
constexpr int kLongestDelayMs = 500;
constexpr char kDelayRangeText[] = "a whole number of milliseconds from 0 to 500";

/// A whole number of milliseconds in range, nothing else.
std::optional<std::chrono::milliseconds> parseDelay(std::string_view text) {
  // std::from_chars takes no leading space or plus sign and reports a number too large for int as
  // an error. It stops at the first character that is not a digit, so the test of `end` is what
  // refuses "20ms": 20 is read, but "ms" is left. "500" passes and "501" does not.
  int ms = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 0 || ms > kLongestDelayMs) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

// The square brackets mark the address as optional, as parseEndpoint allows when it has a default
// host. kOscPeerText has none because --osc-reply must name its host.
constexpr char kOscListenText[] = "[ADDRESS:]PORT, PORT from 1 to 65535";
constexpr char kOscPeerText[] = "HOST:PORT, PORT from 1 to 65535";

// Reads into an unsigned wider than the result, so that 65536 is seen and refused instead of
// wrapping to 0 in 16 bits. A minus sign is no part of an unsigned number for std::from_chars, so
// "-1" fails too, and port 0 is refused by the range.
std::optional<std::uint16_t> parsePort(std::string_view text) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

/// "PORT", "HOST:PORT" or "[IPv6]:PORT"; without a host, `defaultHost`, or none when one is needed.
std::optional<OscEndpoint> parseEndpoint(std::string_view text, const char* defaultHost) {
  // Both views point into `text` or `defaultHost` and own nothing; the host is copied into a
  // string only when the endpoint is returned.
  std::string_view host;
  // Stays the whole text when there is no colon, which is the bare "PORT" form.
  std::string_view port = text;
  if (text.starts_with("[")) {
    // Looks for the bracket and the colon together, so "[::1]" without a port is refused. In
    // "[::1]:9000" the match is at 4: the host is the 3 characters from 1, "::1", and the port
    // starts at 6, "9000".
    const std::size_t close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    // An IPv6 address goes in brackets, so that its colons are not the port's.
    if (text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  } else if (defaultHost == nullptr) {
    return std::nullopt;
  } else {
    host = defaultHost;
  }
  const std::optional<std::uint16_t> number = parsePort(port);
  // An empty host is refused even where a default exists: ":9000" has a colon, so it took the
  // branch that reads the host from the text. "[]:9000" ends here as well.
  if (host.empty() || !number) return std::nullopt;
  return OscEndpoint{std::string(host), *number};
}

// Sets no upper limit, since the number of monitors is not known here; main compares the number
// with the list it gets. Starting from -1 and refusing negatives leaves 0 as the lowest monitor.
std::optional<int> parseScreen(std::string_view text) {
  int screen = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), screen);
  if (error != std::errc() || end != text.data() + text.size() || screen < 0) return std::nullopt;
  return screen;
}

}  // namespace

// Works in three stages: declare the options, let CLI11 fill the locals, then check them in a
// fixed order. That order, not the order on the command line, decides which of several mistakes is
// reported: a bad --gain comes before a bad --delay wherever they stand.
ShowCommand parseShowCommandLine(std::span<const std::string_view> arguments) {
  CLI::App app;
  // The help text and every error line are ours: CLI11's own wording never reaches the user.
  app.set_help_flag();
  // Unknown options are collected in app.remaining() instead of ending the parse, so they can be
  // refused below in our own words, and --help beside one still shows the help.
  app.allow_extras();
  // CLI11 keeps references to this and the locals below and writes to them while parsing, so each
  // must outlive app.parse.
  bool helpWanted = false;
  bool versionWanted = false;
  bool sourcesWanted = false;
  bool shuffleWanted = false;
  std::string listenSource;
  // Values are taken as text even where a number is meant, so that a refusal can quote exactly
  // what was typed and the helpers above decide what counts as a number.
  std::string gainText;
  std::string delayText;
  std::vector<std::string> music;
  app.add_flag("-h,--help", helpWanted);
  app.add_flag("--version", versionWanted);
  app.add_flag("--list-sources", sourcesWanted);
  bool flashLimit = false;
  app.add_flag("--flash-limit", flashLimit);
  app.add_flag("--shuffle", shuffleWanted);
  bool fill = false;
  app.add_flag("--fill", fill);
  // A flag, not an option: a name comes only after "=", so a word after --listen stays a word.
  CLI::Option* listenOption = app.add_flag(std::string("--listen{") + kDefaultMonitor + "}", listenSource)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // With TakeLast a repeated option is no error and the last value wins: "--gain 2 --gain auto"
  // means auto. The other options that take a value follow the same rule.
  CLI::Option* gainOption = app.add_option("--gain", gainText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* delayOption = app.add_option("--delay", delayText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  std::string oscText;
  std::string oscReplyText;
  std::string screenText;
  bool screensWanted = false;
  CLI::Option* oscOption = app.add_option("--osc", oscText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* oscReplyOption =
      app.add_option("--osc-reply", oscReplyText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* screenOption = app.add_option("--screen", screenText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--list-screens", screensWanted);
  std::string backdropText;
  CLI::Option* backdropOption =
      app.add_option("--background", backdropText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // A positional vector takes any number of words, so files may stand before, between or after the
  // options.
  app.add_option("MUSIC", music);

  // CLI11 reads a vector of arguments from its end.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // ArgumentMismatch is itself a ParseError, so its handler has to stand first; behind the general
  // one it would never be reached and a missing value would get the vague message.
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch&) {
    const auto lacks = [&](std::string_view name) {
      return arguments.back() == name ||
             std::find(arguments.begin(), arguments.end(), std::string(name) + "=") != arguments.end();
    };
    if (lacks("--delay")) return failure(std::string("--delay needs a value: ") + kDelayRangeText);
    if (lacks("--background")) return failure(kBackgroundNeeds);
    if (lacks("--osc")) return failure(std::string("--osc needs a value: ") + kOscListenText);
    if (lacks("--osc-reply")) return failure(std::string("--osc-reply needs a value: ") + kOscPeerText);
    if (lacks("--screen")) return failure("--screen needs a value: a monitor's number from 0; morvek --list-screens names them");
    return failure(std::string("--gain needs a value: ") + kGainRangeText);
  } catch (const CLI::ParseError&) {
    return failure("cannot read the command line");
  }

  // The order of these four decides when several are given: help, version, sources, screens. They
  // come before the checks below, so a misspelt option or a bad --gain value does not stop the
  // help from being shown.
  if (helpWanted) return withAction(ShowAction::ShowHelp);
  if (versionWanted) return withAction(ShowAction::ShowVersion);
  if (sourcesWanted) return withAction(ShowAction::ListSources);
  if (screensWanted) return withAction(ShowAction::ListScreens);
  for (const std::string& extra : app.remaining()) {
    // The "--" that ended the options is left over too; it has done its work.
    if (extra == "--") continue;
    // Only the name is quoted, without its value: "--volume=3" is reported as '--volume'. Without
    // an "=" find gives npos, and substr then keeps the whole word.
    if (extra.starts_with("-")) return failure("unknown option " + inQuotes(extra.substr(0, extra.find('='))));
    return failure("unexpected " + inQuotes(extra));
  }
  ShowCommand command = withAction(ShowAction::Show);
  // The count tells whether the option was given at all; the string alone could not tell an absent
  // option from one with an empty value. The options below are tested the same way, and an absent
  // one leaves its default in the command.
  if (listenOption->count() > 0) {
    // CLI11 reads an empty name as no name, which would quietly follow the default output.
    for (std::string_view argument : arguments) {
      if (argument == "--listen=") return failure("--listen= needs a source's name; morvek --list-sources names them");
    }
    if (!music.empty()) return failure("--listen plays no music file, but " + inQuotes(music.front()) + " is named");
    // A bare --listen arrives here as kDefaultMonitor, the value in braces where the flag is
    // declared. The field is therefore filled whenever listening is wanted, and main takes an
    // empty one to mean playing music.
    command.listenSource = listenSource;
  }
  if (gainOption->count() > 0) {
    const auto gain = parseGain(gainText);
    if (!gain) return failure("--gain: " + inQuotes(gainText) + " is not " + kGainRangeText);
    command.request.gain = *gain;
  }
  command.request.flashLimit = flashLimit;
  if (delayOption->count() > 0) {
    const auto delay = parseDelay(delayText);
    if (!delay) return failure("--delay: " + inQuotes(delayText) + " is not " + kDelayRangeText);
    command.delay = *delay;
  }
  if (backdropOption->count() > 0) {
    const std::optional<BackdropChoice> backdrop = backdropChoiceOf(backdropText);
    if (!backdrop) return failure(kBackgroundNeeds);
    command.backdrop = *backdrop;
  }
  if (!music.empty()) {
    for (const std::string& name : music) {
      if (name.empty()) return failure("a file name cannot be empty");
    }
    // The first name is copied out before the vector is moved into the command; after the move
    // `music` can no longer be relied on to hold it.
    command.request.musicFile = music.front();
    command.request.musicNamed = true;
    command.music = std::move(music);
  }
  if (oscOption->count() > 0) {
    // With a default host a bare port is enough: "9000" listens on kOscDefaultAddress.
    command.osc = parseEndpoint(oscText, kOscDefaultAddress);
    if (!command.osc) return failure("--osc: " + inQuotes(oscText) + " is not " + kOscListenText);
  }
  if (oscReplyOption->count() > 0) {
    // Relies on --osc having been read just above, so this block must stay after that one. On the
    // command line the two may come in either order.
    if (!command.osc) return failure("--osc-reply tells a desk what --osc does, but --osc is not given");
    // The null default makes the host compulsory, so a bare "9001" is refused here though --osc
    // would accept it.
    command.oscReply = parseEndpoint(oscReplyText, nullptr);
    if (!command.oscReply) return failure("--osc-reply: " + inQuotes(oscReplyText) + " is not " + kOscPeerText);
  }
  if (screenOption->count() > 0) {
    command.screen = parseScreen(screenText);
    if (!command.screen) return failure("--screen: " + inQuotes(screenText) + " is not a monitor's number from 0");
  }
  command.request.shuffle = shuffleWanted;
  command.request.fill = fill;
  return command;
}

// main prints this text as it is, for --help on stdout and after the reason for a refusal on
// stderr, and adds no newline, so the last line must keep its own. Nothing ties the text to the
// parser: a new option, a changed range or a changed exit status has to be written here by hand as
// well.
std::string showUsageText() {
  return "Usage: morvek [options] [MUSIC...]\n"
         "Shows noise that follows the music while it plays. A settings window comes\n"
         "first; Escape ends the show. MUSIC is any number of sound files, folders and\n"
         "playlists, in the order given. A folder stands for its sound files, then its\n"
         "subfolders', in natural order (\"2 x\" before \"10 y\"); a playlist (M3U, M3U8,\n"
         "PLS or XSPF) for the files it lists, relative to its folder. Sound files are\n"
         "MP3, Ogg Vorbis, Opus, FLAC, WAV or tracker modules (MOD, XM, IT, S3M); their\n"
         "content decides, not their name. Each track plays once and the show ends after\n"
         "the last one; with \"loop\" ticked the list starts again. Right or N plays the\n"
         "next track; Left or P goes back to the start of the track, or to the track\n"
         "before within its first 3 seconds; Space or K pauses and resumes. The media\n"
         "keys do the same, and so do the desktop's media controls (MPRIS). Each track\n"
         "that starts is named on standard output by its title and artist, or file name;\n"
         "one that cannot be played is skipped with a line on standard error.\n"
         "Without MUSIC the show plays noise004_040930_.mp3 from the current folder,\n"
         "looped, in cycles of 120 seconds, and runs silent and black when that file is\n"
         "not there. A file dropped on the show's window replaces that music and starts\n"
         "the cycle again. A dropped folder or playlist, or several files dropped\n"
         "together, become the list and play from its first track.\n"
         "\n"
         "Options:\n"
         "  --shuffle     play the list in a random order, a new one on each pass;\n"
         "                Left goes back through what was played\n"
         "  --gain G      make the music look G times louder to the show, G from\n"
         "                0.25 to 64 (default 1: the show as made for its demo track)\n"
         "  --gain auto   follow the music's level; use it for ordinary recordings,\n"
         "                which look nearly black at the default\n"
         "  --listen      show what the system plays (the monitor of the default\n"
         "                output, followed when another output becomes the default)\n"
         "                instead of playing music; the \"sound\" box of the settings\n"
         "                changes nothing then, and --gain auto suits a low volume;\n"
         "                the show lasts until Escape: no cycle, and \"loop\" changes\n"
         "                nothing\n"
         "  --listen=SOURCE\n"
         "                follow that source instead, and only it: a monitor or a\n"
         "                microphone\n"
         "  --flash-limit keep large-area flashes within 3 a second (6 transitions of\n"
         "                light in any sixth of the screen), the limit for viewers\n"
         "                who are sensitive to light; the band still follows the music\n"
         "  --fill        draw the show in the shape of the screen or window: the band\n"
         "                across the whole width of a wide or tall screen, no black\n"
         "                sides; the window can be resized and maximised, and the\n"
         "                show takes its new shape from the next frame\n"
         "  --background FILE\n"
         "                draw the band over a JPEG, PNG or WebP picture, scaled to\n"
         "                cover the frame and centred: each pixel is white light whose\n"
         "                opacity is its grey, so the show's black lets the picture\n"
         "                through; with --fill it covers the filled frame\n"
         "  --background cover\n"
         "                the same over each track's own cover: the picture in its\n"
         "                tags, else cover.jpg, cover.png, folder.jpg or front.jpg\n"
         "                beside it, else black\n"
         "  --list-sources\n"
         "                list the sources, a name and a description a line\n"
         "  --delay MS    show the sound MS milliseconds (0 to 500) later, for\n"
         "                outputs that play late, such as Bluetooth headphones\n"
         "  --osc [ADDRESS:]PORT\n"
         "                take OSC messages on that UDP port, on 127.0.0.1 unless\n"
         "                ADDRESS says otherwise (0.0.0.0: every network): /morvek/play,\n"
         "                pause, toggle, next, previous, stop, gain G|auto, flash-limit\n"
         "                0|1, picture 0|1, fill 0|1, and status, answered with\n"
         "                /morvek/status: state, track, count, title, gain\n"
         "  --osc-reply HOST:PORT\n"
         "                send /morvek/status there at every change\n"
         "  --screen N    the settings window and the show on monitor N, from 0: full\n"
         "                screen fills it, a window is centred on it\n"
         "  --list-screens\n"
         "                list the monitors, a number, a size and a position a line\n"
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "Exit status: 0 when the show ended, 1 when it was cancelled at the settings\n"
         "window, 2 for bad options, named music none of which can be played, a\n"
         "picture for --background that cannot be shown, a source that cannot be\n"
         "listened to, an OSC port that cannot be opened, a monitor that is not\n"
         "there, or a display that failed.\n";
}

}  // namespace morvek
