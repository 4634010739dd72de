// The command line of morvek: what it accepts, what it refuses, and what each refusal says.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/ShowOptions.h"

namespace morvek {
namespace {

using namespace std::chrono_literals;

// Feeds lists of words to the command line parser and checks the ShowCommand that comes back,
// without starting a show. Two tables, one of lines to accept and one of lines to refuse, each
// drive one parameterised test. The plain tests after them cover results the tables do not
// compare, such as the music list, shuffle, fill, OSC endpoints, monitor and backdrop, and the
// last test reads the usage text. Parsing goes through this wrapper, whose vector parameter takes
// a braced list directly; the program's own name is not among the words.
ShowCommand parse(const std::vector<std::string_view>& arguments) { return parseShowCommandLine(arguments); }

// One row of the accepted table, filled by position. The views point at string literals, which
// outlive the run. The last two members have defaults, so a row that neither listens nor delays
// can stop after `expected`.
struct AcceptedCase {
  const char* name;
  std::vector<std::string_view> arguments;
  ShowAction action;
  ShowRequest expected;
  std::string listenSource = "";  //!< empty: music plays
  // A row that leaves this out still checks something: without --delay the parser must give
  // exactly 0 ms.
  std::chrono::milliseconds delay{0};
};

// The `true` marks the file as named by the user. In a GainSetting the first member says whether
// gain is automatic and the second is the factor, so {false, 8.0f} is a fixed gain of 8.
ShowRequest named(std::string file, GainSetting gain = {}) { return ShowRequest{std::move(file), true, gain}; }
// For lines with options but no file: the default file stands in and is marked as not named.
ShowRequest withGain(GainSetting gain) { return ShowRequest{MUSIC_FILE, false, gain}; }
// Takes its request by value and returns the changed copy, so it can wrap named() or a default
// ShowRequest inside a table row.
ShowRequest flashLimited(ShowRequest request) {
  request.flashLimit = true;
  return request;
}

// Adds nothing to the base; it gives the rows a suite name and a parameter type of their own.
class AcceptedShowCommandLine : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedShowCommandLine, GivesThisActionAndRequest) {
  const ShowCommand command = parse(GetParam().arguments);
  // Stops here on a wrong action, since the fields below mean little for a refused line; the
  // parser's own error is printed to tell why.
  ASSERT_EQ(command.action, GetParam().action) << command.error;
  EXPECT_TRUE(command.error.empty());
  // Fields are compared one at a time so that a failure names the one that differs. Shuffle and
  // fill are not among them and have their own tests below.
  const ShowRequest& expected = GetParam().expected;
  EXPECT_EQ(command.request.musicFile, expected.musicFile);
  EXPECT_EQ(command.request.musicNamed, expected.musicNamed);
  // An exact comparison is sound here: the gains in the table (0.25, 1, 8 and 64) are powers of
  // two, which a float holds without rounding.
  EXPECT_EQ(command.request.gain, expected.gain);
  EXPECT_EQ(command.request.flashLimit, expected.flashLimit);
  EXPECT_EQ(command.listenSource, GetParam().listenSource);
  EXPECT_EQ(command.delay, GetParam().delay);
}

// The rows also fix precedence. Help wins although the unknown option stands before it, so the
// parser cannot settle on the first error it meets. A repeated option keeps its last value: --gain
// 2 --gain 64 gives 64, which is also the upper end of the range and still allowed, as 0.25 is at
// the lower end. Each name becomes part of a test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedShowCommandLine,
    testing::Values(
        AcceptedCase{"NothingPlaysTheDefaultFileUnnamedAtNoGain", {}, ShowAction::Show, ShowRequest{}},
        AcceptedCase{"OneFileIsNamed", {"song.ogg"}, ShowAction::Show, named("song.ogg")},
        AcceptedCase{"FixedGainBeforeTheFile", {"--gain", "8", "song.ogg"}, ShowAction::Show,
                     named("song.ogg", {false, 8.0f})},
        AcceptedCase{"GainAfterTheFileWithEqualsSign", {"song.ogg", "--gain=0.25"}, ShowAction::Show,
                     named("song.ogg", {false, 0.25f})},
        AcceptedCase{"AutomaticGainWithoutAFile", {"--gain", "auto"}, ShowAction::Show, withGain({true, 1.0f})},
        AcceptedCase{"FlashLimitAsTheDesktopEntryStartsIt", {"--gain", "auto", "--flash-limit", "song.ogg"},
                     ShowAction::Show, flashLimited(named("song.ogg", {true, 1.0f}))},
        AcceptedCase{"FlashLimitAlone", {"--flash-limit"}, ShowAction::Show, flashLimited(ShowRequest{})},
        AcceptedCase{"LastGainWins", {"--gain", "2", "--gain", "64"}, ShowAction::Show, withGain({false, 64.0f})},
        AcceptedCase{"DoubleDashLetsAFileStartWithADash", {"--", "-song.wav"}, ShowAction::Show,
                     named("-song.wav")},
        AcceptedCase{"DashIsAFileName", {"-"}, ShowAction::Show, named("-")},
        AcceptedCase{"ShortHelp", {"-h"}, ShowAction::ShowHelp, ShowRequest{}},
        AcceptedCase{"HelpOutranksABadOption", {"--nonsense", "--help"}, ShowAction::ShowHelp, ShowRequest{}},
        AcceptedCase{"Version", {"--version"}, ShowAction::ShowVersion, ShowRequest{}},
        AcceptedCase{"ListenFollowsTheDefaultOutputsMonitor", {"--listen"}, ShowAction::Show, ShowRequest{},
                     kDefaultMonitor},
        AcceptedCase{"ListenToANamedSource", {"--listen=lab.monitor"}, ShowAction::Show, ShowRequest{}, "lab.monitor"},
        AcceptedCase{"ListenWithAutomaticGain", {"--gain", "auto", "--listen=mic"}, ShowAction::Show,
                     withGain({true, 1.0f}), "mic"},
        AcceptedCase{"LastListenWins", {"--listen=one", "--listen=two"}, ShowAction::Show, ShowRequest{}, "two"},
        AcceptedCase{"DelayForTheMusic", {"--delay", "200", "song.ogg"}, ShowAction::Show, named("song.ogg"), "", 200ms},
        AcceptedCase{"DelayWhileListeningUpToItsLongest", {"--listen", "--delay=500"}, ShowAction::Show, ShowRequest{},
                     kDefaultMonitor, 500ms},
        AcceptedCase{"NoDelayIsAllowed", {"--delay", "0"}, ShowAction::Show, ShowRequest{}},
        AcceptedCase{"ListSources", {"--list-sources"}, ShowAction::ListSources, ShowRequest{}},
        AcceptedCase{"HelpOutranksListSources", {"--list-sources", "--help"}, ShowAction::ShowHelp, ShowRequest{}}),
    [](const auto& info) { return std::string(info.param.name); });

// `error` is the whole message, compared for equality, so it carries neither the "morvek: " prefix
// nor the line end that the running program prints.
struct RefusedCase {
  const char* name;
  std::vector<std::string_view> arguments;
  std::string error;
};

class RefusedShowCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedShowCommandLine, FailsWithThisLine) {
  const ShowCommand command = parse(GetParam().arguments);
  EXPECT_EQ(command.action, ShowAction::Fail);
  EXPECT_EQ(command.error, GetParam().error);
}

// Numbers sit just past their limits: 65 for a gain up to 64, 501 for a delay up to 500, 65536 for
// a port up to 65535. "nan" has its own row because it compares false with both limits, so a check
// for "too small or too large" alone would let it in. An option that needs a value takes the next
// word even if it starts with a dash, so --screen -1 complains about '-1', not about an unknown
// option. An empty value, as in --gain=, counts as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedShowCommandLine,
    testing::Values(
        RefusedCase{"UnknownLongOption", {"--loud"}, "unknown option '--loud'"},
        RefusedCase{"UnknownOptionWithValue", {"--volume=3", "song.ogg"}, "unknown option '--volume'"},
        RefusedCase{"UnknownShortOption", {"-x"}, "unknown option '-x'"},
        RefusedCase{"EmptyNameAmongSeveral", {"one.ogg", ""}, "a file name cannot be empty"},
        RefusedCase{"GainWithoutValue", {"--gain"}, "--gain needs a value: a number from 0.25 to 64, or auto"},
        RefusedCase{"EmptyFileName", {""}, "a file name cannot be empty"},
        RefusedCase{"GainZero", {"--gain", "0"}, "--gain: '0' is not a number from 0.25 to 64, or auto"},
        RefusedCase{"GainNegative", {"--gain=-1"}, "--gain: '-1' is not a number from 0.25 to 64, or auto"},
        RefusedCase{"GainAboveTheRange", {"--gain", "65"}, "--gain: '65' is not a number from 0.25 to 64, or auto"},
        RefusedCase{"GainWord", {"--gain", "abc"}, "--gain: 'abc' is not a number from 0.25 to 64, or auto"},
        RefusedCase{"GainNotANumber", {"--gain", "nan"}, "--gain: 'nan' is not a number from 0.25 to 64, or auto"},
        RefusedCase{"GainEmpty", {"--gain="}, "--gain needs a value: a number from 0.25 to 64, or auto"},
        RefusedCase{"DelayWithoutValue", {"--delay"}, "--delay needs a value: a whole number of milliseconds from 0 to 500"},
        RefusedCase{"DelayAboveTheRange", {"--delay", "501"},
                    "--delay: '501' is not a whole number of milliseconds from 0 to 500"},
        RefusedCase{"DelayNegative", {"--delay=-5"}, "--delay: '-5' is not a whole number of milliseconds from 0 to 500"},
        RefusedCase{"DelayInSeconds", {"--delay", "0.2"},
                    "--delay: '0.2' is not a whole number of milliseconds from 0 to 500"},
        RefusedCase{"BackgroundWithoutValue", {"song.ogg", "--background"},
                    "--background needs a picture file (JPEG, PNG or WebP) or 'cover'"},
        RefusedCase{"BackgroundEmpty", {"--background", ""}, "--background needs a picture file (JPEG, PNG or WebP) or 'cover'"},
        RefusedCase{"ListenToAnEmptyName", {"--listen="}, "--listen= needs a source's name; morvek --list-sources names them"},
        // A name comes only after "=": the word after --listen is a music file, which listening does not play.
        RefusedCase{"ListenWithAMusicFile", {"--listen", "song.ogg"}, "--listen plays no music file, but 'song.ogg' is named"},
        RefusedCase{"OscWithoutValue", {"--osc"}, "--osc needs a value: [ADDRESS:]PORT, PORT from 1 to 65535"},
        RefusedCase{"OscPortZero", {"--osc", "0"}, "--osc: '0' is not [ADDRESS:]PORT, PORT from 1 to 65535"},
        RefusedCase{"OscPortTooLarge", {"--osc=65536"}, "--osc: '65536' is not [ADDRESS:]PORT, PORT from 1 to 65535"},
        RefusedCase{"OscEmptyAddress", {"--osc", ":9000"}, "--osc: ':9000' is not [ADDRESS:]PORT, PORT from 1 to 65535"},
        RefusedCase{"OscIpv6WithoutBrackets", {"--osc", "::1:9000"},
                    "--osc: '::1:9000' is not [ADDRESS:]PORT, PORT from 1 to 65535"},
        RefusedCase{"OscReplyWithoutOsc", {"--osc-reply", "127.0.0.1:9001"},
                    "--osc-reply tells a desk what --osc does, but --osc is not given"},
        RefusedCase{"OscReplyWithoutHost", {"--osc", "9000", "--osc-reply", "9001"},
                    "--osc-reply: '9001' is not HOST:PORT, PORT from 1 to 65535"},
        RefusedCase{"ScreenNegative", {"--screen", "-1"}, "--screen: '-1' is not a monitor's number from 0"},
        RefusedCase{"ScreenWord", {"--screen", "left"}, "--screen: 'left' is not a monitor's number from 0"},
        RefusedCase{"ScreenWithoutValue", {"--screen"},
                    "--screen needs a value: a monitor's number from 0; morvek --list-screens names them"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowCommandLine, TakesAnyNumberOfMusicInTheOrderGivenAndShuffle) {
  // Options may stand between the files without disturbing their order. After "--" every word is a
  // file, so "-x.mp3" is not read as an option; "album" and "list.m3u" are kept as written, not
  // expanded.
  const ShowCommand command = parse({"one.ogg", "--shuffle", "album", "--gain", "2", "list.m3u", "--", "-x.mp3"});
  ASSERT_EQ(command.action, ShowAction::Show) << command.error;
  EXPECT_EQ(command.music, (std::vector<std::string>{"one.ogg", "album", "list.m3u", "-x.mp3"}));
  EXPECT_TRUE(command.request.musicNamed);
  EXPECT_TRUE(command.request.shuffle);
  EXPECT_EQ(command.request.gain, (GainSetting{false, 2.0f}));

  const ShowCommand plain = parse({"song.ogg"});
  EXPECT_EQ(plain.music, (std::vector<std::string>{"song.ogg"}));
  EXPECT_FALSE(plain.request.shuffle);
  // With no file given the list stays empty instead of holding the default one.
  EXPECT_TRUE(parse({}).music.empty());
}

TEST(ShowCommandLine, FillIsAskedForOnlyByItsFlag) {
  const ShowCommand filled = parse({"--gain", "auto", "--flash-limit", "--fill", "song.ogg"});
  ASSERT_EQ(filled.action, ShowAction::Show) << filled.error;
  EXPECT_TRUE(filled.request.fill);
  EXPECT_EQ(filled.music, (std::vector<std::string>{"song.ogg"}));
  EXPECT_FALSE(parse({"song.ogg"}).request.fill);
  EXPECT_FALSE(parse({}).request.fill);
}

TEST(ShowCommandLine, OscListensOnThisMachineUnlessAnAddressIsGiven) {
  struct Case {
    std::vector<std::string_view> arguments;
    OscEndpoint listen;
    std::optional<OscEndpoint> reply;
  };
  // A bare port binds to loopback, so being reachable from other machines takes an explicit
  // address such as 0.0.0.0. The brackets round an IPv6 address separate it from the port and are
  // dropped: "[::1]:7000" becomes "::1" and 7000. The reply host stays a name; parsing does not
  // look it up.
  const std::vector<Case> cases = {
      {{"--osc", "9000"}, {"127.0.0.1", 9000}, std::nullopt},
      {{"--osc=0.0.0.0:9000"}, {"0.0.0.0", 9000}, std::nullopt},
      {{"--osc", "[::1]:7000", "--osc-reply", "desk.local:9001"}, OscEndpoint{"::1", 7000}, OscEndpoint{"desk.local", 9001}},
  };
  for (const Case& c : cases) {
    const ShowCommand command = parse(c.arguments);
    ASSERT_EQ(command.action, ShowAction::Show) << command.error;
    // The row's last word is printed to tell which case failed.
    EXPECT_EQ(command.osc, c.listen) << c.arguments.back();
    EXPECT_EQ(command.oscReply, c.reply) << c.arguments.back();
  }
  const ShowCommand plain = parse({"song.ogg"});
  EXPECT_FALSE(plain.osc) << "the default show opens no port";
  EXPECT_FALSE(plain.screen);
}

TEST(ShowCommandLine, ScreenNamesAMonitorAndListScreensListsThem) {
  // Parsing checks only the form of the number and needs no display; a monitor that does not exist
  // is refused later, by the running program.
  const ShowCommand command = parse({"--screen", "1", "song.ogg"});
  ASSERT_EQ(command.action, ShowAction::Show) << command.error;
  EXPECT_EQ(command.screen, 1);
  EXPECT_EQ(parse({"--list-screens"}).action, ShowAction::ListScreens);
}

TEST(ShowCommandLine, BackgroundNamesAPictureOrEachTracksCoverAndReadsNoFile) {
  EXPECT_EQ(parse({"song.ogg"}).backdrop, BackdropChoice{});
  // The picture need not exist for the line to be accepted: the parser only records the path, and
  // opening it is left to the program.
  const ShowCommand picture = parse({"--background", "missing.png", "song.ogg"});
  ASSERT_EQ(picture.action, ShowAction::Show) << picture.error;
  EXPECT_EQ(picture.backdrop, (BackdropChoice{BackdropChoice::Kind::File, "missing.png"}));
  EXPECT_EQ(picture.music, (std::vector<std::string>{"song.ogg"}));
  // The word "cover" is a keyword, not a path, so it gives the TrackCover kind with an empty file.
  EXPECT_EQ(parse({"--fill", "--background=cover"}).backdrop, (BackdropChoice{BackdropChoice::Kind::TrackCover, {}}));
}

TEST(ShowUsage, NamesTheSynopsisEveryOptionAndTheExitStatus) {
  const std::string usage = showUsageText();
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the synopsis.
  EXPECT_EQ(usage.rfind("Usage: morvek [options] [MUSIC...]\n", 0), 0u);
  for (const char* word : {"--shuffle", "--gain G", "--gain auto", "--listen", "--listen=SOURCE", "--list-sources",
                           "--delay MS", "-h, --help", "--flash-limit", "--fill", "--background FILE", "--background cover",
                           "--osc [ADDRESS:]PORT", "--osc-reply HOST:PORT", "--screen N", "--list-screens",
                           "--version", "Exit status", MUSIC_FILE}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
  // Fits a terminal of 80 columns.
  std::size_t lineStart = 0;
  // `end` is the next line feed and end - lineStart the line's length in bytes without it. For
  // "ab\n\ncd\n" the line feeds are at 2, 3 and 6 and the lengths come out as 2, 0 and 2, so blank
  // lines pass.
  for (std::size_t end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', lineStart)) {
    EXPECT_LE(end - lineStart, 80u) << usage.substr(lineStart, end - lineStart);
    // Steps past the line feed just found; searching from `end` itself would find the same one
    // again and never finish.
    lineStart = end + 1;
  }
}

}  // namespace
}  // namespace morvek
