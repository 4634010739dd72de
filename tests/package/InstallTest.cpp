// `cmake --install` into a scratch prefix: which files land where, and that the installed programs run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::shellQuote;
using test::TempDir;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const test::CommandResult install = runCommand(shellQuote(MORVEK_CMAKE) + " --install " +
                                                   shellQuote(MORVEK_BUILD_DIR) + " --prefix " + shellQuote(prefix.path()));
    ASSERT_EQ(install.exitCode, 0) << install.output << install.errors;
  }

  TempDir prefix;
};

TEST_F(InstallTest, PutsProgramsManualPagesAndDocumentsUnderThePrefixAndNothingElse) {
  const std::set<std::string> expected{
      "bin/morvek",
      "bin/morvek-capture",
      "share/man/man1/morvek.1",
      "share/man/man1/morvek-capture.1",
      "share/doc/morvek/README.md",
      "share/doc/morvek/cincinnati-bridge.md",
      "share/doc/morvek/copyright",
      "share/doc/morvek/changelog",
  };
  EXPECT_EQ(regularFilesUnder(prefix.path()), expected);
  EXPECT_TRUE(isExecutableByAll(prefix / "bin/morvek"));
  EXPECT_TRUE(isExecutableByAll(prefix / "bin/morvek-capture"));
}

TEST_F(InstallTest, ManualPagesAndNotesAreTheSourceFiles) {
  const std::pair<const char*, const char*> copies[] = {
      {"share/man/man1/morvek.1", "man/morvek.1"},
      {"share/man/man1/morvek-capture.1", "man/morvek-capture.1"},
      {"share/doc/morvek/README.md", "README.md"},
      {"share/doc/morvek/cincinnati-bridge.md", "assets/cincinnati-bridge.md"},
  };
  for (const auto& [installed, source] : copies) {
    EXPECT_EQ(readFile(prefix / installed), readFile(sourceFile(source))) << installed;
  }
}

TEST_F(InstallTest, CopyrightCarriesTheLicenceInDebiansFormat) {
  const std::string copyright = readFile(prefix / "share/doc/morvek/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted, free of charge,"), std::string::npos);
  // The licence's blank lines become " ." and its last line ends the file.
  EXPECT_NE(copyright.find("substantial portions of the Software.\n .\n THE SOFTWARE IS PROVIDED"), std::string::npos);
  EXPECT_TRUE(copyright.ends_with("\n SOFTWARE.\n")) << copyright.substr(copyright.size() - 40);
  EXPECT_EQ(copyright.find("@MORVEK"), std::string::npos) << "a placeholder was left in";
}

TEST_F(InstallTest, InstalledCaptureToolReportsTheProjectVersion) {
  const test::CommandResult version = runCommand(shellQuote((prefix / "bin/morvek-capture").string()) + " --version");
  EXPECT_EQ(version.exitCode, 0) << version.errors;
  EXPECT_EQ(version.output, std::string("morvek-capture ") + kProjectVersion + "\n");
}

TEST_F(InstallTest, InstalledShowStartsAndSaysOnceThatThereIsNoDisplay) {
  // Far enough to prove the program loads its libraries and decodes its picture; the
  // unpacked package's test runs the whole show.
  const test::CommandResult show = runCommand("cd " + shellQuote(prefix.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                              "SDL_AUDIODRIVER=dummy " + shellQuote((prefix / "bin/morvek").string()));
  EXPECT_EQ(show.exitCode, 2);
  EXPECT_EQ(show.errors, "morvek: cannot show the settings window: no X display (DISPLAY is not set)\n");
}

/// Every option that `morvek-capture --help` lists, as its manual page spells it ("Fl -seconds").
TEST(ManualPageTest, CaptureManualPageDescribesEveryOptionOfItsHelp) {
  const test::CommandResult help = runCommand(shellQuote(MORVEK_CAPTURE_BINARY) + " --help");
  ASSERT_EQ(help.exitCode, 0);
  const std::string page = readFile(sourceFile("man/morvek-capture.1"));
  const std::regex option(R"((^|[ ,])(--?[a-z]+))");
  int listed = 0;
  for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it) {
    const std::string name = (*it)[2];
    ++listed;
    EXPECT_NE(page.find("Fl " + name.substr(1)), std::string::npos) << name << " is not in the manual page";
  }
  EXPECT_GE(listed, 6) << "the help lists fewer options than expected:\n" << help.output;
}

}  // namespace
}  // namespace morvek::package
