// tools/install-deps.sh in groups: what each group lists, that the run group holds nothing
// that only the tests, the page or the packages need, that the package group with the run
// group holds debian/control's Build-Depends, and which groups each entry of the Makefile installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

using test::runCommand;
using test::shellQuote;

/// The packages `install-deps.sh --list GROUPS` prints, one a line.
std::set<std::string> listedPackages(const std::string& groups) {
  // The path is quoted but groups is not, so the shell splits "run package" into two arguments and
  // turns "" into none.
  const test::CommandResult list =
      runCommand(shellQuote(sourceFile("tools/install-deps.sh").string()) + " --list " + groups);
  // ADD_FAILURE marks the test as failed without leaving the function, so the caller still gets a
  // set, perhaps an empty one. An ASSERT could not stand here, as it needs a function that returns
  // void.
  if (list.exitCode != 0) ADD_FAILURE() << "--list " << groups << ": " << list.errors;
  std::set<std::string> packages;
  std::istringstream lines(list.output);
  // The set drops order and repeats, so a package that is printed twice goes unnoticed.
  for (std::string line; std::getline(lines, line);) packages.insert(line);
  return packages;
}

TEST(InstallGroupsTest, RunAndPackageGroupsHoldEveryBuildDependency) {
  const std::set<std::string> listed = listedPackages("run package");
  // Taken by value, since the name may be rewritten before it is looked up.
  for (std::string needed : buildDepends()) {
    // debhelper provides the compatibility level.
    if (needed == "debhelper-compat") needed = "debhelper";
    EXPECT_TRUE(listed.contains(needed)) << needed << " is in Build-Depends but in neither group";
  }
}

TEST(InstallGroupsTest, NoGroupIsEveryGroup) {
  std::set<std::string> groups;
  // A package that two groups share is kept once, so groups may overlap without upsetting the
  // comparison below.
  for (const char* group : {"run", "test", "web", "package"}) groups.merge(listedPackages(group));
  EXPECT_EQ(listedPackages(""), groups);
}

struct ForeignCase {
  const char* package;
  const char* group;  //!< where it belongs instead
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ForeignCase. Without it a failure would show the struct's raw bytes.
void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.package; }

class RunGroupTest : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(RunGroupTest, RunGroupLeavesOutWhatOnlyAnotherGroupNeeds) {
  EXPECT_FALSE(listedPackages("run").contains(GetParam().package)) << GetParam().package;
  // Keeps the check above from passing for the wrong reason: a package that is misspelt here or
  // dropped from the script is missing from the run group too.
  EXPECT_TRUE(listedPackages(GetParam().group).contains(GetParam().package))
      << GetParam().package << " is not in the group " << GetParam().group;
}

const ForeignCase kForeignCases[] = {
    {"chromium", "test"},    {"xvfb", "test"},        {"pipewire", "test"},         {"pulseaudio", "test"},
    {"clang", "test"},       {"clang-16", "test"},    {"lintian", "test"},          {"libgtest-dev", "test"},
    {"imagemagick", "test"}, {"ffmpeg", "test"},      {"liblo-tools", "test"},      {"melt", "test"},
    {"parallel", "test"},    {"emscripten", "web"},   {"nodejs", "web"},            {"googletest", "web"},
    {"debhelper", "package"}, {"dpkg-dev", "package"}, {"xserver-xorg-video-dummy", "test"},
};

INSTANTIATE_TEST_SUITE_P(Packages, RunGroupTest, ::testing::ValuesIn(kForeignCases),
                         [](const ::testing::TestParamInfo<ForeignCase>& info) {
                           std::string name = info.param.package;
                           // Test names may hold only letters, digits and underscores, so
                           // "clang-16" becomes "clang_16". Two packages that differ only in
                           // punctuation would clash. The unsigned char keeps std::isalnum defined
                           // for bytes above 127.
                           std::replace_if(name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

TEST(InstallGroupsTest, UnknownGroupIsRefusedInOneLineNamingTheGroups) {
  const test::CommandResult list = runCommand(shellQuote(sourceFile("tools/install-deps.sh").string()) + " --list runn");
  EXPECT_EQ(list.exitCode, 2);
  EXPECT_EQ(list.output, "");
  // Counting newlines asks for a message that ends its line and has no second one.
  EXPECT_EQ(std::count(list.errors.begin(), list.errors.end(), '\n'), 1) << list.errors;
  EXPECT_NE(list.errors.find("runn"), std::string::npos) << list.errors;
  EXPECT_NE(list.errors.find("run test web package"), std::string::npos) << list.errors;
}

struct EntryCase {
  const char* entry;   //!< a target of the Makefile
  const char* groups;  //!< what it installs
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.entry; }

class MakefileGroupsTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(MakefileGroupsTest, EntryInstallsItsGroupsFirst) {
  // make -n prints what the entry would run, and runs nothing.
  const test::CommandResult dryRun =
      runCommand("make --no-print-directory -n -C " + shellQuote(MORVEK_SOURCE_DIR) + " " + GetParam().entry);
  // Stops here on failure, since the output of a failed make would only add misleading mismatches
  // below.
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.errors;
  std::istringstream lines(dryRun.output);
  std::string first;
  std::getline(lines, first);
  // The whole line is compared, so an extra group, another order or any command printed before the
  // installation fails. For "build" it must be "./tools/install-deps.sh run test". Empty output
  // leaves first empty and fails too.
  EXPECT_EQ(first, std::string("./tools/install-deps.sh ") + GetParam().groups) << dryRun.output;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("install-deps.sh") == std::string::npos) continue;
    // Later entries installed again may only ask for groups the first line named.
    std::istringstream words(line.substr(line.find("install-deps.sh") + 15));
    // The 15 above is the length of "install-deps.sh", so words starts at the arguments. The
    // spaces at both ends make whole names match: " run test " holds " test " but not " tes ".
    // Every word up to the end of the line counts as a group, even one that belongs to a further
    // command.
    const std::string named = std::string(" ") + GetParam().groups + " ";
    for (std::string group; words >> group;) EXPECT_NE(named.find(" " + group + " "), std::string::npos) << line;
  }
}

const EntryCase kEntryCases[] = {
    {"run", "run"},
    {"install", "run"},
    {"build", "run test"},
    {"web", "web"},
    {"package", "run package"},
    {"test", "run test web package"},
};

// The entry serves as the test name unchanged, so a target with a hyphen would need the
// replacement that the package names get.
INSTANTIATE_TEST_SUITE_P(Entries, MakefileGroupsTest, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.entry; });

}  // namespace
}  // namespace morvek::package
