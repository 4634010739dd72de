/// @file ShowOptions.cpp
/// @brief Reads morvek's command line with CLI11, in this program's own words.
#include "platform/ShowOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "analysis/SpectrumGain.h"

namespace morvek {

namespace {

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

ShowCommand failure(std::string error) {
  ShowCommand command = withAction(ShowAction::Fail);
  command.error = std::move(error);
  return command;
}

constexpr int kLongestDelayMs = 500;
constexpr char kDelayRangeText[] = "a whole number of milliseconds from 0 to 500";

/// A whole number of milliseconds in range, nothing else.
std::optional<std::chrono::milliseconds> parseDelay(std::string_view text) {
  int ms = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 0 || ms > kLongestDelayMs) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

ShowCommand parseShowCommandLine(std::span<const std::string_view> arguments) {
  CLI::App app;
  // The help text and every error line are ours: CLI11's own wording never reaches the user.
  app.set_help_flag();
  app.allow_extras();
  bool helpWanted = false;
  bool versionWanted = false;
  bool sourcesWanted = false;
  std::string listenSource;
  std::string gainText;
  std::string delayText;
  std::vector<std::string> music;
  app.add_flag("-h,--help", helpWanted);
  app.add_flag("--version", versionWanted);
  app.add_flag("--list-sources", sourcesWanted);
  // A flag, not an option: a name comes only after "=", so a word after --listen stays a word.
  CLI::Option* listenOption = app.add_flag(std::string("--listen{") + kDefaultMonitor + "}", listenSource)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* gainOption = app.add_option("--gain", gainText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CLI::Option* delayOption = app.add_option("--delay", delayText)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Taking every positional value lets a second file be named in the error instead of being
  // mistaken for an unknown option.
  app.add_option("MUSIC", music);

  // CLI11 reads a vector of arguments from its end.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch&) {
    const bool delayLacks = arguments.back() == "--delay" ||
                            std::find(arguments.begin(), arguments.end(), "--delay=") != arguments.end();
    if (delayLacks) return failure(std::string("--delay needs a value: ") + kDelayRangeText);
    return failure(std::string("--gain needs a value: ") + kGainRangeText);
  } catch (const CLI::ParseError&) {
    return failure("cannot read the command line");
  }

  if (helpWanted) return withAction(ShowAction::ShowHelp);
  if (versionWanted) return withAction(ShowAction::ShowVersion);
  if (sourcesWanted) return withAction(ShowAction::ListSources);
  for (const std::string& extra : app.remaining()) {
    // The "--" that ended the options is left over too; it has done its work.
    if (extra == "--") continue;
    if (extra.starts_with("-")) return failure("unknown option " + inQuotes(extra.substr(0, extra.find('='))));
    return failure("unexpected " + inQuotes(extra));
  }
  if (music.size() > 1) return failure("one music file at most, but " + inQuotes(music[1]) + " is a second one");

  ShowCommand command = withAction(ShowAction::Show);
  if (listenOption->count() > 0) {
    // CLI11 reads an empty name as no name, which would quietly follow the default output.
    for (std::string_view argument : arguments) {
      if (argument == "--listen=") return failure("--listen= needs a source's name; morvek --list-sources names them");
    }
    if (!music.empty()) return failure("--listen plays no music file, but " + inQuotes(music.front()) + " is named");
    command.listenSource = listenSource;
  }
  if (gainOption->count() > 0) {
    const auto gain = parseGain(gainText);
    if (!gain) return failure("--gain: " + inQuotes(gainText) + " is not " + kGainRangeText);
    command.request.gain = *gain;
  }
  if (delayOption->count() > 0) {
    const auto delay = parseDelay(delayText);
    if (!delay) return failure("--delay: " + inQuotes(delayText) + " is not " + kDelayRangeText);
    command.delay = *delay;
  }
  if (!music.empty()) {
    if (music.front().empty()) return failure("a file name cannot be empty");
    command.request.musicFile = music.front();
    command.request.musicNamed = true;
  }
  return command;
}

std::string showUsageText() {
  return "Usage: morvek [options] [MUSIC]\n"
         "Shows noise that follows the music while MUSIC plays, looped, in cycles of\n"
         "120 seconds. A settings window comes first; Escape ends the show. MUSIC is a\n"
         "sound file: MP3, Ogg Vorbis, Opus, FLAC, WAV or a tracker module (MOD, XM,\n"
         "IT, S3M); its content decides, not its name. Without MUSIC the show plays\n"
         "noise004_040930_.mp3 from the current folder, and runs silent and black when\n"
         "that file is not there. A file dropped on the show's window replaces the\n"
         "music and starts the cycle again.\n"
         "\n"
         "Options:\n"
         "  --gain G      make the music look G times louder to the show, G from\n"
         "                0.25 to 64 (default 1: the show as made for its demo track)\n"
         "  --gain auto   follow the music's level; use it for ordinary recordings,\n"
         "                which look nearly black at the default\n"
         "  --listen      show what the system plays (the monitor of the default\n"
         "                output, followed when another output becomes the default)\n"
         "                instead of playing music; the \"sound\" box of the settings\n"
         "                changes nothing then, and --gain auto suits a low volume\n"
         "  --listen=SOURCE\n"
         "                follow that source instead, and only it: a monitor or a\n"
         "                microphone\n"
         "  --list-sources\n"
         "                list the sources, a name and a description a line\n"
         "  --delay MS    show the sound MS milliseconds (0 to 500) later, for\n"
         "                outputs that play late, such as Bluetooth headphones\n"
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "Exit status: 0 when the show ended, 1 when it was cancelled at the settings\n"
         "window, 2 for bad options, music that was named and cannot be played, a\n"
         "source that cannot be listened to, or a display that failed.\n";
}

}  // namespace morvek
