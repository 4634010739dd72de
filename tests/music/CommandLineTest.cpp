// The command line answered without a display or a sound device: help, version and bad options.
#include <gtest/gtest.h>

#include <string>

#include "Desktop.h"
#include "ShowProcess.h"

namespace morvek::e2e {
namespace {

constexpr int kExitHelped = 0;
constexpr int kExitBadOptions = 2;

struct CommandCase {
  const char* name;
  const char* arguments;  //!< as typed in a shell
  int exitCode;
  const char* standardOutputStart;  //!< what standard output begins with
  const char* standardError;        //!< all of standard error
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

const CommandCase kCases[] = {
    {"Help", "--help", kExitHelped, "Usage: morvek [options] [MUSIC...]\n", ""},
    {"ShortHelp", "-h", kExitHelped, "Usage: morvek [options] [MUSIC...]\n", ""},
    {"Version", "--version", kExitHelped, "morvek " MORVEK_VERSION "\n", ""},
    {"UnknownOption", "--loud song.ogg", kExitBadOptions, "", "morvek: unknown option '--loud'\n"},
    {"EmptySecondName", "one.ogg ''", kExitBadOptions, "", "morvek: a file name cannot be empty\n"},
    {"GainOutOfRange", "--gain 65", kExitBadOptions, "",
     "morvek: --gain: '65' is not a number from 0.25 to 64, or auto\n"},
};

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, AnswersWithoutDisplayOrSound) {
  const CommandCase& c = GetParam();
  // No display, and a sound driver that would fail: neither may be touched.
  const CommandResult result =
      runCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=no-such-driver timeout 10 " +
                 shellQuote(showBinary().string()) + " " + c.arguments);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
  EXPECT_EQ(result.output.rfind(c.standardOutputStart, 0), 0u) << result.output;
  if (*c.standardOutputStart == '\0') {
    EXPECT_EQ(result.output, "");
  }
  // A bad command line is answered with its reason and then the usage that --help prints.
  const std::string usage = runCommand("env -u DISPLAY " + shellQuote(showBinary().string()) + " --help").output;
  ASSERT_FALSE(usage.empty());
  const std::string expectedErrors = c.exitCode == kExitBadOptions ? std::string(c.standardError) + "\n" + usage : "";
  EXPECT_EQ(result.errors, expectedErrors);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morvek::e2e
