// The command line of morvek-capture: what it accepts, what it refuses and why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/AlphaFormats.h"
#include "capture/CaptureOptions.h"

namespace morvek {
namespace {

// Feeds argument lists to parseCommandLine and compares what comes back with hand-written
// expectations. Two tables drive most of the checks: an accepted row carries the complete
// CaptureOptions that must result, a refused row a piece of text the error must contain. Expected
// options start from files(), so a row spells out just its difference from the defaults that
// CaptureOptions gives itself. The remaining tests call parse() directly for help, version and the
// usage text. The lists hold the arguments alone, without a program name in front.
ParsedCommand parse(std::vector<std::string_view> arguments) { return parseCommandLine(arguments); }

// One row of the accepted table. `name` becomes the end of the gtest test name, so it must be
// unique in the table and made of letters, digits or underscores. The arguments are views that own
// no text: use string literals, because a view of a temporary string would dangle by the time the
// test runs.
struct AcceptedCase {
  const char* name;
  std::vector<std::string_view> arguments;
  CaptureOptions expected;
};

/// The options for "in.mp3 out.mp4" with `change` made to them.
CaptureOptions files(const std::function<void(CaptureOptions&)>& change = {}) {
  // Starts from the struct's own defaults, so a changed default moves the expectation of each row
  // that doesn't set that field itself.
  CaptureOptions options;
  options.musicPaths = {"in.mp3"};
  options.outputPath = "out.mp4";
  // The default argument is an empty std::function, and calling that would throw
  // std::bad_function_call. The change runs after the two paths are set, so a row can replace them
  // too, as the "-out.mp4" row does.
  if (change) change(options);
  return options;
}

// Ties the test body to its table: TEST_P and INSTANTIATE_TEST_SUITE_P must both use this name,
// and GetParam() then returns one AcceptedCase.
class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, GivesTheseOptions) {
  const ParsedCommand command = parse(GetParam().arguments);
  // Stops here when the command was not accepted, since comparing the options of a failed parse
  // would only bury the parser's message under mismatches.
  ASSERT_EQ(command.action, CommandAction::Capture) << command.error;
  const CaptureOptions& expected = GetParam().expected;
  // The fields are compared one by one so that a failure names the field. A field added to
  // CaptureOptions goes unchecked until it gets its own line here. Exact comparison works for the
  // numbers in the table: 2.5, 3.0 and 2.75 have exact binary forms.
  EXPECT_EQ(command.options.seconds, expected.seconds);
  EXPECT_EQ(command.options.frameRate, expected.frameRate);
  EXPECT_EQ(command.options.painMode, expected.painMode);
  EXPECT_EQ(command.options.lossless, expected.lossless);
  EXPECT_EQ(command.options.musicPaths, expected.musicPaths);
  EXPECT_EQ(command.options.outputPath, expected.outputPath);
  EXPECT_EQ(command.options.crf, expected.crf);
  EXPECT_EQ(command.options.size, expected.size);
  EXPECT_EQ(command.options.fill, expected.fill);
  // Checked apart from `seconds`: the "track" row expects this flag set and `seconds` still at its
  // default.
  EXPECT_EQ(command.options.wholeTrack, expected.wholeTrack);
  EXPECT_EQ(command.options.gain, expected.gain);
  EXPECT_EQ(command.options.flashLimit, expected.flashLimit);
  EXPECT_EQ(command.options.flashReport, expected.flashReport);
  EXPECT_EQ(command.options.chaptersPath, expected.chaptersPath);
  EXPECT_EQ(command.options.alpha, expected.alpha);
  EXPECT_EQ(command.options.backdrop, expected.backdrop);
}

// The first member of the setting is true for "auto" and false for a fixed number, which is the
// second member: "--gain 2.75" expects {false, 2.75f}, "--gain=auto" expects {true, 1.0f}.
CaptureOptions gained(GainSetting gain) {
  CaptureOptions options = files();
  options.gain = gain;
  return options;
}

// Width comes first, then height, as on the command line: "1080x1920" is upright and expects
// {1080, 1920}.
CaptureOptions sized(FrameSize size) {
  CaptureOptions options = files();
  options.size = size;
  return options;
}

// Leaves `seconds` untouched, so the row also shows that "--seconds track" doesn't disturb the
// default length.
CaptureOptions wholeTrack() {
  CaptureOptions options = files();
  options.wholeTrack = true;
  return options;
}

// Some rows prove more than one rule. "120/2" divides by 2 to 60/1, which must equal the default
// rate, hence the plain files(). With "--crf 0" and later "--crf=51", both ends of the scale must
// be accepted and the last one wins. "16x8192" tries the smallest and the largest side at once.
// The 23 for quality is written out, so changing that default fails a test instead of passing
// unnoticed. "OUT.MOV" shows that the extension's case doesn't matter while the path keeps its
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedCommandLine,
    testing::Values(
        AcceptedCase{"DefaultsAreOneCycleAtSixtyFrames", {"in.mp3", "out.mp4"}, files()},
        AcceptedCase{"EveryOption",
                     {"--seconds", "2.5", "--fps", "25", "--pain", "--lossless", "in.mp3", "out.mp4"},
                     files([](CaptureOptions& o) { o.seconds = 2.5; o.frameRate = {25, 1}; o.painMode = o.lossless = true; })},
        AcceptedCase{"ValuesAfterEqualsSigns", {"--seconds=3", "--fps=30000/1001", "in.mp3", "out.mp4"},
                     files([](CaptureOptions& o) { o.seconds = 3.0; o.frameRate = {30000, 1001}; })},
        AcceptedCase{"FlashLimitAndReport", {"--flash-limit", "in.mp3", "out.mp4", "--flash-report"},
                     files([](CaptureOptions& o) { o.flashLimit = o.flashReport = true; })},
        AcceptedCase{"OptionsBetweenAndAfterFiles", {"in.mp3", "--pain", "out.mp4", "--lossless"},
                     files([](CaptureOptions& o) { o.painMode = o.lossless = true; })},
        AcceptedCase{"QualityIsX264sDefaultUnlessGiven", {"in.mp3", "out.mp4"},
                     files([](CaptureOptions& o) { o.crf = 23; })},
        AcceptedCase{"QualityAtItsBestAndItsSmallest", {"--crf", "0", "in.mp3", "--crf=51", "out.mp4"},
                     files([](CaptureOptions& o) { o.crf = 51; })},
        AcceptedCase{"FractionIsReduced", {"--fps", "120/2", "in.mp3", "out.mp4"}, files()},
        AcceptedCase{"SizeByItsName", {"--size", "1080p", "in.mp3", "out.mp4"}, sized({1920, 1080})},
        AcceptedCase{"SizeInPixels", {"--size=1280x720", "in.mp3", "out.mp4"}, sized({1280, 720})},
        AcceptedCase{"FillWithAVerticalSize", {"--fill", "--size", "1080x1920", "in.mp3", "out.mp4"},
                     files([](CaptureOptions& o) { o.fill = true; o.size = {1080, 1920}; })},
        AcceptedCase{"SmallestAndLargestSides", {"--size=16x8192", "in.mp3", "out.mp4"}, sized({16, 8192})},
        AcceptedCase{"FixedGain", {"--gain", "2.75", "in.mp3", "out.mp4"}, gained({false, 2.75f})},
        AcceptedCase{"AutomaticGain", {"in.mp3", "out.mp4", "--gain=auto"}, gained({true, 1.0f})},
        AcceptedCase{"TheWholeTrack", {"--seconds", "track", "in.mp3", "out.mp4"}, wholeTrack()},
        AcceptedCase{"DoubleDashLetsAFileStartWithADash", {"in.mp3", "--", "-out.mp4"},
                     files([](CaptureOptions& o) { o.outputPath = "-out.mp4"; })},
        AcceptedCase{"SeveralMusicInTheirOrderThenTheOutput", {"b.mp3", "--pain", "a/", "list.m3u", "out.mp4"},
                     files([](CaptureOptions& o) {
                       // Four file arguments give three pieces of music and one output: the last
                       // is the output, the others keep their order and their exact text,
                       // including the slash of "a/".
                       o.musicPaths = {"b.mp3", "a/", "list.m3u"};
                       // The flag stands between the files and must not count as one of them.
                       o.painMode = true;
                     })},
        AcceptedCase{"ChaptersFile", {"--chapters", "chapters.txt", "in.mp3", "out.mp4"},
                     files([](CaptureOptions& o) { o.chaptersPath = "chapters.txt"; })},
        AcceptedCase{"AlphaInWebm", {"--alpha", "in.mp3", "out.webm"},
                     files([](CaptureOptions& o) { o.alpha = true; o.outputPath = "out.webm"; })},
        AcceptedCase{"AlphaInMovInAnyCase", {"in.mp3", "OUT.MOV", "--alpha"},
                     files([](CaptureOptions& o) { o.alpha = true; o.outputPath = "OUT.MOV"; })},
        AcceptedCase{"AlphaLosslessInMatroska", {"--alpha", "--lossless", "in.mp3", "out.mkv"},
                     files([](CaptureOptions& o) { o.alpha = o.lossless = true; o.outputPath = "out.mkv"; })},
        AcceptedCase{"BackgroundPicture", {"--background", "art.png", "in.mp3", "out.mp4"},
                     files([](CaptureOptions& o) { o.backdrop = {BackdropChoice::Kind::File, "art.png"}; })},
        AcceptedCase{"BackgroundCover", {"in.mp3", "out.mp4", "--background=cover"},
                     files([](CaptureOptions& o) { o.backdrop = {BackdropChoice::Kind::TrackCover, {}}; })}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the refused table, with the same rules for `name` and the lifetime of the arguments
// as AcceptedCase.
struct RefusedCase {
  const char* name;
  std::vector<std::string_view> arguments;
  const char* errorPart;  //!< what the message must mention
};

// A fixture of its own, because the parameter type is part of the fixture and these rows carry an
// error text instead of options.
class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, FailsWithAMessageThatNamesTheProblem) {
  const ParsedCommand command = parse(GetParam().arguments);
  // Not an ASSERT, so the message is still checked and printed when the action is wrong.
  EXPECT_EQ(command.action, CommandAction::Fail);
  // An exact, case-sensitive substring search: rewording a message in the parser can break rows
  // here. Keep `errorPart` non-empty, as an empty one is found in any text.
  EXPECT_NE(command.error.find(GetParam().errorPart), std::string::npos) << command.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    testing::Values(RefusedCase{"NoFiles", {}, "expected two files"},
                    RefusedCase{"OneFile", {"in.mp3"}, "expected two files"},
                    RefusedCase{"EmptyOutputName", {"in.mp3", ""}, "cannot be empty"},
                    RefusedCase{"EmptyMusicNameAmongOthers", {"a.mp3", "", "out.mp4"}, "cannot be empty"},
                    RefusedCase{"ChaptersWithoutFile", {"in.mp3", "out.mp4", "--chapters"}, "--chapters needs a value"},
                    RefusedCase{"ChaptersIntoTheVideo", {"--chapters=out.mp4", "in.mp3", "out.mp4"},
                                "--chapters and OUTPUT cannot be the same file"},
                    RefusedCase{"UnknownOption", {"--loud", "in.mp3", "out.mp4"}, "'--loud'"},
                    RefusedCase{"UnknownOptionWithValue", {"--volume=3", "in.mp3", "out.mp4"}, "'--volume'"},
                    RefusedCase{"MissingValue", {"in.mp3", "out.mp4", "--fps"}, "--fps needs a value"},
                    RefusedCase{"QualityAboveTheScale", {"--crf", "52", "in.mp3", "out.mp4"}, "--crf: '52'"},
                    RefusedCase{"NegativeQuality", {"--crf=-1", "in.mp3", "out.mp4"}, "--crf: '-1'"},
                    RefusedCase{"FractionalQuality", {"--crf", "22.5", "in.mp3", "out.mp4"}, "--crf: '22.5'"},
                    RefusedCase{"FlashLimitWithAValue", {"--flash-limit=3", "in.mp3", "out.mp4"},
                                "--flash-limit takes no value"},
                    RefusedCase{"FillWithAValue", {"--fill=yes", "in.mp3", "out.mp4"}, "--fill takes no value"},
                    RefusedCase{"QualityWithLossless", {"--lossless", "--crf", "18", "in.mp3", "out.mkv"},
                                "no meaning with --lossless"},
                    RefusedCase{"ZeroSeconds", {"--seconds", "0", "in.mp3", "out.mp4"}, "--seconds: '0'"},
                    RefusedCase{"NegativeSeconds", {"--seconds=-1", "in.mp3", "out.mp4"}, "--seconds: '-1'"},
                    RefusedCase{"SecondsNotANumber", {"--seconds=nan", "in.mp3", "out.mp4"}, "--seconds: 'nan'"},
                    RefusedCase{"SecondsWithUnit", {"--seconds=5s", "in.mp3", "out.mp4"}, "--seconds: '5s'"},
                    RefusedCase{"MoreThanADay", {"--seconds=86401", "in.mp3", "out.mp4"}, "--seconds"},
                    RefusedCase{"ZeroRate", {"--fps=0", "in.mp3", "out.mp4"}, "--fps: '0'"},
                    RefusedCase{"ZeroDenominator", {"--fps=60/0", "in.mp3", "out.mp4"}, "--fps: '60/0'"},
                    RefusedCase{"DecimalRate", {"--fps=29.97", "in.mp3", "out.mp4"}, "--fps: '29.97'"},
                    RefusedCase{"RateAboveLimit", {"--fps=1001", "in.mp3", "out.mp4"}, "--fps"},
                    RefusedCase{"OddWidth", {"--size", "1279x720", "in.mp3", "out.mp4"}, "H.264 takes only even"},
                    RefusedCase{"OddHeight", {"--size", "1280x721", "in.mp3", "out.mp4"}, "(try 1280x722)"},
                    RefusedCase{"NoPixels", {"--size", "0x0", "in.mp3", "out.mp4"}, "outside 16 to 8192"},
                    RefusedCase{"LargerThanAnyScreen", {"--size", "8194x4320", "in.mp3", "out.mp4"}, "outside"},
                    RefusedCase{"SizeNotANumber", {"--size", "abc", "in.mp3", "out.mp4"}, "--size: 'abc' is not a size"},
                    RefusedCase{"SizeWithoutHeight", {"--size", "1920", "in.mp3", "out.mp4"}, "--size: '1920'"},
                    RefusedCase{"UnknownSizeName", {"--size", "4k", "in.mp3", "out.mp4"}, "2160p"},
                    RefusedCase{"TrackMisspelt", {"--seconds", "tracks", "in.mp3", "out.mp4"}, "is not 'track' or"},
                    RefusedCase{"GainZero", {"--gain", "0", "in.mp3", "out.mp4"},
                                "--gain: '0' is not a number from 0.25 to 64, or auto"},
                    RefusedCase{"GainNegative", {"--gain=-1", "in.mp3", "out.mp4"}, "--gain: '-1' is not"},
                    RefusedCase{"GainAboveTheRange", {"--gain", "65", "in.mp3", "out.mp4"}, "from 0.25 to 64"},
                    RefusedCase{"GainNotANumber", {"--gain", "abc", "in.mp3", "out.mp4"}, "--gain: 'abc'"},
                    RefusedCase{"GainNan", {"--gain", "nan", "in.mp3", "out.mp4"}, "--gain: 'nan'"},
                    RefusedCase{"GainEmpty", {"--gain=", "in.mp3", "out.mp4"}, "--gain"},
                    RefusedCase{"GainWithoutValue", {"in.mp3", "out.mp4", "--gain"},
                                "--gain needs a value: a number from 0.25 to 64, or auto"},
                    RefusedCase{"FlagWithAValue", {"--pain=1", "in.mp3", "out.mp4"}, "--pain takes no value"},
                    RefusedCase{"AlphaInMp4", {"--alpha", "in.mp3", "out.mp4"}, kAlphaFormatsLine},
                    RefusedCase{"AlphaInMatroskaWithoutLossless", {"--alpha", "in.mp3", "out.mkv"}, kAlphaFormatsLine},
                    RefusedCase{"AlphaLosslessInWebm", {"--alpha", "--lossless", "in.mp3", "out.webm"},
                                kAlphaFormatsLine},
                    RefusedCase{"AlphaWithoutExtension", {"--alpha", "in.mp3", "webm"}, kAlphaFormatsLine},
                    RefusedCase{"AlphaWithAValue", {"--alpha=1", "in.mp3", "out.webm"}, "--alpha takes no value"},
                    RefusedCase{"AlphaWithQuality", {"--alpha", "--crf", "20", "in.mp3", "out.webm"},
                                "no meaning with --alpha"},
                    RefusedCase{"AlphaOverAPicture", {"--alpha", "--background", "a.png", "in.mp3", "out.webm"},
                                "--alpha and --background cannot go together"},
                    RefusedCase{"BackgroundEmpty", {"--background", "", "in.mp3", "out.mp4"}, "--background: give"},
                    RefusedCase{"BackgroundWithoutValue", {"in.mp3", "out.mp4", "--background"},
                                "--background needs a value"},
                    RefusedCase{"ShorterThanOneFrame", {"--seconds=0.01", "--fps=10", "in.mp3", "out.mp4"},
                                "shorter than one frame"}),
    [](const auto& info) { return std::string(info.param.name); });

// Help wins over a missing output file, which alone would be refused as in the OneFile row, and
// over a bad value that comes after it.
TEST(CommandLine, HelpIsShownWhereverItStands) {
  EXPECT_EQ(parse({"in.mp3", "-h"}).action, CommandAction::ShowHelp);
  EXPECT_EQ(parse({"--help", "--fps=0"}).action, CommandAction::ShowHelp);
}

// The same two arguments as above in the other order: the first one that settles the outcome
// decides, so the zero rate is reported before help is reached.
TEST(CommandLine, AProblemBeforeHelpIsStillReported) {
  EXPECT_EQ(parse({"--fps=0", "--help"}).action, CommandAction::Fail);
}

// Without files the command would otherwise be refused, as the NoFiles row shows.
TEST(CommandLine, VersionNeedsNoFiles) { EXPECT_EQ(parse({"--version"}).action, CommandAction::ShowVersion); }

// The list is kept by hand, so a new option has to be added here as well. It also holds values and
// file extensions, such as "auto" and ".webm", that a user can learn of from the usage text.
TEST(CommandLine, HelpTextNamesEveryOption) {
  const std::string help = usageText();
  for (const char* option : {"--seconds", "track", "--size", "1080p", "--gain", "auto", "--fps", "--crf", "--pain", "--lossless",
                             "--chapters", "--flash-limit", "--flash-report", "--fill", "--alpha", ".webm", ".mov", ".mkv",
                             "--background", "cover", "--help", "--version"}) {
    // EXPECT lets the loop go on, so one run reports each missing entry by name.
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace morvek
