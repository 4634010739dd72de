// The named builds of CMakePresets.json: the CMake of Debian 12 reads them, and every preset
// that the Makefile, tools/run-checks.sh and debian/rules ask for is one of them.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

using test::runCommand;
using test::shellQuote;

/// The names `LISTER --list-presets=KIND` prints, in the quotes CMake puts them in.
std::set<std::string> listedPresets(const std::string& lister) {
  // CMake looks for the presets file in the current directory, hence the cd.
  const test::CommandResult list = runCommand("cd " + shellQuote(MORVEK_SOURCE_DIR) + " && " + lister);
  EXPECT_EQ(list.exitCode, 0) << lister << ": " << list.errors;
  // A warning fails the test as well, even when CMake exits with 0.
  EXPECT_EQ(list.errors, "") << lister;
  std::set<std::string> names;
  // Only a quoted name after a two-space indent at the start of a line counts, so the heading and
  // any quotes in a description are passed over. Group 2 is the bare name.
  const std::regex name(R"re((^|\n)  "([^"]+)")re");
  for (std::sregex_iterator it(list.output.begin(), list.output.end(), name), end; it != end; ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

TEST(PresetsTest, ConfigureBuildAndTestPresetsNameTheProjectsBuilds) {
  const std::string cmake = shellQuote(MORVEK_CMAKE);
  const std::set<std::string> configure = listedPresets(cmake + " --list-presets=configure");
  const std::set<std::string> build = listedPresets(cmake + " --list-presets=build");
  const std::set<std::string> tests = listedPresets(cmake + " --list-presets=test");
  for (const char* name : {"release", "run", "web", "sanitizers", "package", "strict-gcc", "strict-clang"}) {
    EXPECT_TRUE(configure.contains(name)) << name;
    EXPECT_TRUE(build.contains(name)) << name;
  }
  // Fewer names are asked for here than above. Further presets of any kind pass unnoticed, since
  // each name is only looked up.
  for (const char* name : {"release", "web", "sanitizers", "package"}) EXPECT_TRUE(tests.contains(name)) << name;
}

TEST(PresetsTest, EveryPresetTheBuildScriptsAskForIsDefined) {
  const std::set<std::string> configure = listedPresets(shellQuote(MORVEK_CMAKE) + " --list-presets=configure");
  // Takes both "--preset=web" and "--preset web". A name that starts with a make or shell variable
  // does not match and goes unchecked.
  const std::regex asked(R"(--preset[= ]([a-z][a-z-]*))");
  int asks = 0;
  for (const char* script : {"Makefile", "tools/run-checks.sh", "debian/rules"}) {
    const std::string text = readFile(sourceFile(script));
    int inScript = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), asked), end; it != end; ++it) {
      ++inScript;
      // Build and test calls are looked up among the configure presets too, so the names have to
      // agree across the kinds.
      EXPECT_TRUE(configure.contains((*it)[1])) << script << " asks for the preset " << (*it)[1];
    }
    // Without this, a script in which the pattern finds nothing would pass with no check made.
    EXPECT_GE(inScript, 1) << script << " builds without a preset";
    asks += inScript;
  }
  // One match in each of the three scripts would give only 3, so this asks for more than the check
  // above.
  EXPECT_GE(asks, 6);
}

}  // namespace
}  // namespace morvek::package
