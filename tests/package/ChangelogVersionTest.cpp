// The build's rule that debian/changelog's first entry is for the project's version: every
// version a distribution gives a rebuild, a non-maintainer upload or a backport of it passes,
// and an entry for another release stops the configure.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

using test::runCommand;
using test::shellQuote;

struct ChangelogCase {
  const char* name;
  const char* version;  //!< the version of the changelog's first entry, V standing for the project's
  bool accepted;
};

void PrintTo(const ChangelogCase& c, std::ostream* out) { *out << c.version; }

class ChangelogVersionTest : public ::testing::TestWithParam<ChangelogCase> {};

TEST_P(ChangelogVersionTest, ConfigureAcceptsAnEntryWhoseUpstreamPartIsTheProjectVersion) {
  std::string version = GetParam().version;
  version.replace(version.find('V'), 1, kProjectVersion);
  const test::TempDir scratch;
  const std::string changelog = (scratch / "changelog").string();
  std::ofstream(changelog) << "morvek (" << version << ") unstable; urgency=medium\n\n"
                           << "  * Rebuilt.\n\n -- Someone <someone@example.invalid>  Wed, 16 Dec 2026 12:00:00 +0000\n";
  const test::CommandResult check =
      runCommand(shellQuote(MORVEK_CMAKE) + " -DCHANGELOG=" + shellQuote(changelog) + " -DVERSION=" + kProjectVersion +
                 " -P " + shellQuote(sourceFile("packaging/ChangelogVersion.cmake").string()));
  EXPECT_EQ(check.exitCode == 0, GetParam().accepted) << check.output << check.errors;
  if (!GetParam().accepted) {
    EXPECT_NE(check.errors.find(version), std::string::npos) << check.errors;
  }
}

const ChangelogCase kChangelogCases[] = {
    {"Release", "V", true},
    {"BinaryOnlyRebuild", "V+b1", true},
    {"NonMaintainerUpload", "V+nmu1", true},
    {"Backport", "V~bpo12+1", true},
    {"StableUpdate", "V+deb12u1", true},
    {"EpochAndRevision", "2:V-3", true},
    {"PointReleaseAfter", "V.1", false},
    {"LongerNumber", "V1", false},
    {"OtherRelease", "0.V", false},
    {"OtherReleaseRebuilt", "0.V+b1", false},
};

INSTANTIATE_TEST_SUITE_P(Versions, ChangelogVersionTest, ::testing::ValuesIn(kChangelogCases),
                         [](const ::testing::TestParamInfo<ChangelogCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morvek::package
