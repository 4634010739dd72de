// `cmake --install` into a scratch prefix: which files land where, and that the installed programs run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DesktopFiles.h"
#include "PackageFiles.h"
#include "Shell.h"
#include "ShowProcess.h"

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

TEST_F(InstallTest, PutsProgramsManualPagesDocumentsAndDesktopFilesUnderThePrefixAndNothingElse) {
  const std::set<std::string> expected{
      "bin/morvek",
      "bin/morvek-capture",
      "share/man/man1/morvek.1",
      "share/man/man1/morvek-capture.1",
      "share/doc/morvek/README.md",
      "share/doc/morvek/cincinnati-bridge.md",
      "share/doc/morvek/docs/show.png",
      "share/doc/morvek/copyright",
      "share/doc/morvek/changelog",
      std::string("share/") + kDesktopEntryPath,
      std::string("share/") + kMetainfoPath,
      std::string("share/") + kScalableIconPath,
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
      {"share/doc/morvek/docs/show.png", "docs/show.png"},
  };
  for (const auto& [installed, source] : copies) {
    EXPECT_EQ(readFile(prefix / installed), readFile(sourceFile(source))) << installed;
  }
}

TEST_F(InstallTest, EveryFileTheInstalledReadmeLinksToIsInstalledBesideIt) {
  const fs::path notes = prefix / "share/doc/morvek";
  const std::string readme = readFile(notes / "README.md");
  // [text](target) and ![text](target); addresses and anchors lead elsewhere.
  const std::regex link(R"(\]\(([^)\s]+)\))");
  int links = 0;
  for (std::sregex_iterator it(readme.begin(), readme.end(), link), end; it != end; ++it) {
    const std::string target = (*it)[1];
    if (target.find("://") != std::string::npos || target.starts_with("#") || target.starts_with("mailto:")) continue;
    ++links;
    EXPECT_TRUE(fs::is_regular_file(notes / target)) << target << " is linked from the README but not installed";
  }
  EXPECT_GE(links, 1) << "the README's picture";
}

TEST_F(InstallTest, CopyrightCarriesTheLicenceInDebiansFormat) {
  const std::string copyright = readFile(prefix / "share/doc/morvek/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted, free of charge,"), std::string::npos);
  // The licence's blank lines become " ." and its last line ends the file.
  EXPECT_NE(copyright.find("substantial portions of the Software.\n .\n THE SOFTWARE IS PROVIDED"), std::string::npos);
  EXPECT_TRUE(copyright.ends_with("\n SOFTWARE.\n")) << copyright.substr(copyright.size() - 40);
  // The licence is written twice, in LICENSE and in debian/copyright; the two must say the same.
  const std::string licence = readFile(sourceFile("LICENSE"));
  std::string expected = licence.substr(licence.find("Permission is hereby granted"));
  while (expected.ends_with("\n")) expected.pop_back();
  expected = std::regex_replace(std::regex_replace(expected, std::regex("\n\n"), "\n.\n"), std::regex("\n"), "\n ");
  expected.insert(0, 1, ' ');
  const std::string heading = "\nLicense: Expat\n";
  const std::size_t text = copyright.rfind(heading);
  ASSERT_NE(text, std::string::npos) << copyright;
  EXPECT_EQ(copyright.substr(text + heading.size()), expected + "\n");
}

TEST_F(InstallTest, InstalledProgramsReportTheProjectVersion) {
  for (const std::string program : {"morvek", "morvek-capture"}) {
    const test::CommandResult version = runCommand(shellQuote((prefix / "bin" / program).string()) + " --version");
    EXPECT_EQ(version.exitCode, 0) << program << ": " << version.errors;
    EXPECT_EQ(version.output, program + " " + kProjectVersion + "\n");
  }
}

TEST_F(InstallTest, InstalledShowStartsAndSaysOnceThatThereIsNoDisplay) {
  // Far enough to prove the program loads its libraries, decodes its picture and opens its
  // music; the unpacked package's test runs the whole show.
  const TempDir folder;
  fs::copy_file(e2e::makeMp3("synth 2 whitenoise vol 0.8"), folder / e2e::kMusicFileName);
  const test::CommandResult show = runCommand("cd " + shellQuote(folder.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                              "SDL_AUDIODRIVER=dummy " + shellQuote((prefix / "bin/morvek").string()));
  EXPECT_EQ(show.exitCode, 2);
  EXPECT_EQ(show.errors, "morvek: cannot show the settings window: no X display (DISPLAY is not set)\n");
}

TEST_F(InstallTest, DesktopEntryMetainfoAndIconPassTheirValidatorsSilently) {
  const std::vector<std::string> complaints = desktopFileComplaints(prefix.path(), "share");
  EXPECT_TRUE(complaints.empty()) << ::testing::PrintToString(complaints);
}

TEST_F(InstallTest, DesktopEntryStartsTheInstalledShowWithTheOpenedFileAndNamesTheInstalledIcon) {
  const std::string entry = readFile(prefix / "share" / kDesktopEntryPath);
  const std::string exec = desktopEntryValue(entry, "Exec");
  const std::string program = exec.substr(0, exec.find(' '));
  ASSERT_FALSE(program.empty()) << entry;
  EXPECT_TRUE(isExecutableByAll(prefix / "bin" / program)) << exec;
  // A file manager hands over every file selected, and the show plays them as a list.
  EXPECT_TRUE(exec.ends_with(" %F")) << exec;
  // Started from the menu, the show suits any music, keeps within the flash limit and fills the screen.
  for (const char* option : {" --gain auto ", " --flash-limit ", " --fill "}) {
    EXPECT_NE(exec.find(option), std::string::npos) << option << " is not in " << exec;
  }
  EXPECT_EQ(desktopEntryValue(entry, "Terminal"), "false");
  const std::string icon = desktopEntryValue(entry, "Icon");
  ASSERT_FALSE(icon.empty()) << entry;
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps" / (icon + ".svg"))) << icon;
}

TEST_F(InstallTest, MetainfoLaunchesTheEntry) {
  const std::string metainfo = readFile(prefix / "share" / kMetainfoPath);
  EXPECT_EQ(xmlElementTexts(metainfo, "launchable"), std::vector<std::string>{fs::path(kDesktopEntryPath).filename()});
}

// A desktop where the user chose no default asks its cache, which lists every entry that names
// a type by file name: an entry that named audio types and folders was the default opener of
// folders, and of music before mpv. Named for none, the show is still offered under "Open With".
TEST_F(InstallTest, NoTypeHasTheShowAsItsDefaultOpenerBesideAPlayerAndAFileManager) {
  std::vector<std::string> types{"inode/directory"};
  for (const char* extension : {"mp3", "ogg", "oga", "opus", "flac", "wav", "mod", "xm", "it", "s3m", "m3u", "m3u8"}) {
    for (const std::string& type : mimeTypesOfExtension(kMimeDatabase, extension)) types.push_back(type);
  }
  ASSERT_GT(types.size(), 12u) << "no types read from " << kMimeDatabase;
  std::string playerTypes;
  for (const std::string& type : types) {
    if (type != "inode/directory") playerTypes += type + ";";
  }
  // The desktop's files, as a distribution installs them, and a home with no choices made.
  const TempDir desktop;
  const fs::path applications = desktop / "share/applications";
  fs::create_directories(applications);
  fs::create_directories(desktop / "home");
  fs::copy_file(prefix / "share" / kDesktopEntryPath, applications / fs::path(kDesktopEntryPath).filename());
  std::ofstream(applications / "mpv.desktop") << "[Desktop Entry]\nType=Application\nName=mpv\nExec=mpv %U\nMimeType="
                                              << playerTypes << "\n";
  std::ofstream(applications / "pcmanfm.desktop")
      << "[Desktop Entry]\nType=Application\nName=PCManFM\nExec=pcmanfm %U\nMimeType=inode/directory;\n";
  const test::CommandResult cache = runCommand("update-desktop-database " + shellQuote(applications.string()));
  ASSERT_EQ(cache.exitCode, 0) << cache.errors;
  const std::string environment = "env -i PATH=/usr/bin:/bin HOME=" + shellQuote((desktop / "home").string()) +
                                  " XDG_DATA_DIRS=" + shellQuote((desktop / "share").string()) +
                                  " XDG_CONFIG_DIRS=" + shellQuote((desktop / "etc").string()) + " ";
  for (const std::string& type : types) {
    const test::CommandResult query = runCommand(environment + "xdg-mime query default " + shellQuote(type));
    EXPECT_EQ(query.output, type == "inode/directory" ? "pcmanfm.desktop\n" : "mpv.desktop\n") << type << query.errors;
  }
}

TEST_F(InstallTest, IconScriptDrawsTheInstalledIconAgainByteForByte) {
  const TempDir scratch;
  const fs::path icon = scratch / "morvek.svg";
  const test::CommandResult draw =
      runCommand(shellQuote(sourceFile("tools/make-icon.sh").string()) + " " + shellQuote(icon.string()));
  ASSERT_EQ(draw.exitCode, 0) << draw.errors;
  EXPECT_EQ(draw.output + draw.errors, "");
  EXPECT_EQ(readFile(icon), readFile(prefix / "share" / kScalableIconPath));
}

TEST_F(InstallTest, IconIsABandOfVariedGreyNoiseOnBlack) {
  const std::string icon = readFile(prefix / "share" / kScalableIconPath);
  const std::regex cell(R"re(<rect x="\d+" y="(\d+)" width="2" height="2" fill="#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})"/>)re");
  std::set<std::string> greys;
  int cells = 0;
  int top = 64;
  int bottom = 0;
  for (std::sregex_iterator it(icon.begin(), icon.end(), cell), end; it != end; ++it) {
    const std::smatch& match = *it;
    EXPECT_TRUE(match[2] == match[3] && match[3] == match[4]) << match[0] << " is not grey";
    greys.insert(match[2]);
    top = std::min(top, std::stoi(match[1]));
    bottom = std::max(bottom, std::stoi(match[1]) + 2);
    ++cells;
  }
  EXPECT_GT(cells, 100);
  // Noise, not a flat bar: the show's generator gives nearly every grey.
  EXPECT_GT(greys.size(), 100u);
  // The band keeps the show's place on its 768 rows: 202..535 of 768 is about 17..45 of 64.
  EXPECT_EQ(top, 17);
  EXPECT_EQ(bottom, 45);
  EXPECT_NE(icon.find(R"(fill="#000000")"), std::string::npos) << "no black ground";
}

struct ManualPageCase {
  const char* name;
  const char* program;  //!< the binary as built
  const char* page;     //!< its manual page in the source tree
};

void PrintTo(const ManualPageCase& c, std::ostream* out) { *out << c.name; }

class ManualPageTest : public ::testing::TestWithParam<ManualPageCase> {};

/// Every option that a program's --help lists, as its manual page spells it ("Fl -seconds").
TEST_P(ManualPageTest, ManualPageDescribesEveryOptionOfTheHelp) {
  const test::CommandResult help = runCommand("env -u DISPLAY " + shellQuote(GetParam().program) + " --help");
  ASSERT_EQ(help.exitCode, 0) << help.errors;
  const std::string page = readFile(sourceFile(GetParam().page));
  const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
  int listed = 0;
  for (std::sregex_iterator it(help.output.begin(), help.output.end(), option), end; it != end; ++it) {
    const std::string name = (*it)[2];
    ++listed;
    EXPECT_NE(page.find("Fl " + name.substr(1)), std::string::npos) << name << " is not in " << GetParam().page;
  }
  EXPECT_GE(listed, 3) << "the help lists fewer options than expected:\n" << help.output;
}

TEST_P(ManualPageTest, HelpNamesEveryPlaylistFormTheProgramReads) {
  const test::CommandResult help = runCommand("env -u DISPLAY " + shellQuote(GetParam().program) + " --help");
  ASSERT_EQ(help.exitCode, 0) << help.errors;
  for (const char* form : {"M3U", "M3U8", "PLS", "XSPF"}) {
    EXPECT_TRUE(std::regex_search(help.output, std::regex(std::string("\\b") + form + "\\b"))) << form << " is not in\n"
                                                                                           << help.output;
  }
}

const ManualPageCase kManualPageCases[] = {
    {"Show", MORVEK_SHOW_BINARY, "man/morvek.1"},
    {"Capture", MORVEK_CAPTURE_BINARY, "man/morvek-capture.1"},
};

INSTANTIATE_TEST_SUITE_P(Programs, ManualPageTest, ::testing::ValuesIn(kManualPageCases),
                         [](const ::testing::TestParamInfo<ManualPageCase>& info) { return info.param.name; });

}  // namespace
}  // namespace morvek::package
