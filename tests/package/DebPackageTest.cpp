// The Debian package that `make package` makes: what lintian says of it, its fields and files,
// and its programs run straight from the unpacked package. Nothing is installed into the machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DesktopFiles.h"
#include "PackageFiles.h"
#include "ShowRun.h"
#include "Shell.h"

namespace morvek::package {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::shellQuote;
using test::TempDir;

/// The one package the fixture made.
fs::path builtPackage() {
  std::vector<fs::path> packages;
  for (const fs::directory_entry& entry : fs::directory_iterator(MORVEK_DEB_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("morvek_") && name.ends_with(".deb")) packages.push_back(entry.path());
  }
  if (packages.size() != 1) throw std::runtime_error("expected one morvek_*.deb in " MORVEK_DEB_DIR);
  return packages.front();
}

std::string controlField(const fs::path& package, const std::string& field) {
  const test::CommandResult result = runCommand("dpkg-deb --field " + shellQuote(package.string()) + " " + field);
  if (result.exitCode != 0) throw std::runtime_error("dpkg-deb --field failed: " + result.errors);
  std::string value = result.output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

/// The package unpacked into a scratch directory with `dpkg-deb -x`.
class UnpackedPackage {
 public:
  UnpackedPackage() {
    const test::CommandResult unpack =
        runCommand("dpkg-deb -x " + shellQuote(builtPackage().string()) + " " + shellQuote(root_.path()));
    if (unpack.exitCode != 0) throw std::runtime_error("dpkg-deb -x failed: " + unpack.errors);
  }
  fs::path operator/(const std::string& relative) const { return root_ / relative; }
  const fs::path& root() const { return root_.path(); }
  std::set<std::string> files() const { return regularFilesUnder(root_.path()); }

 private:
  TempDir root_;
};

TEST(DebPackageTest, LintianReportsNoErrorsAndNoWarnings) {
  const test::CommandResult lintian = runCommand("lintian --tag-display-limit 0 " + shellQuote(builtPackage().string()));
  std::vector<std::string> findings;
  std::istringstream lines(lintian.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("E: ") || line.starts_with("W: ")) findings.push_back(line);
  }
  EXPECT_TRUE(findings.empty()) << lintian.output;
  EXPECT_EQ(lintian.exitCode, 0) << lintian.output << lintian.errors;
}

TEST(DebPackageTest, ControlNamesThePackageItsVersionAndItsPlace) {
  const fs::path package = builtPackage();
  EXPECT_EQ(package.filename().string(), std::string("morvek_") + kProjectVersion + "_" +
                                             controlField(package, "Architecture") + ".deb");
  EXPECT_EQ(controlField(package, "Package"), "morvek");
  EXPECT_EQ(controlField(package, "Version"), kProjectVersion);
  EXPECT_EQ(controlField(package, "Section"), "sound");
  EXPECT_TRUE(std::regex_match(controlField(package, "Maintainer"), std::regex(R"([^<>]+ <[^<>@ ]+@[^<>@ ]+>)")));
  const std::string description = controlField(package, "Description");
  EXPECT_TRUE(description.starts_with("music-reactive audio-visual show")) << description;
  EXPECT_NE(description.find("\n morvek-capture renders"), std::string::npos) << description;
}

struct DependencyCase {
  const char* name;
  const char* package;  //!< a regular expression for the package name
  const char* why;
};

void PrintTo(const DependencyCase& c, std::ostream* out) { *out << c.name; }

class DependencyTest : public ::testing::TestWithParam<DependencyCase> {};

TEST_P(DependencyTest, DependsListsWhatTheProgramsNeed) {
  const std::string depends = controlField(builtPackage(), "Depends");
  const std::regex entry(std::string("(^|, )") + GetParam().package + "( \\(|,|$)");
  EXPECT_TRUE(std::regex_search(depends, entry)) << GetParam().why << "; Depends: " << depends;
}

const DependencyCase kDependencyCases[] = {
    {"SDL2", "libsdl2-2\\.0-0", "the show's window and frames"},
    {"SDL2_mixer", "libsdl2-mixer-2\\.0-0", "the show's music"},
    {"libsndfile", "libsndfile1", "the show's trial decode of a music file"},
    {"mpg123", "libmpg123-0", "the show's search for an MP3 behind junk"},
    {"libsystemd", "libsystemd0", "MPRIS on the session bus, for the desktop's media controls"},
    {"FLTK", "libfltk1\\.3", "the settings window"},
    {"DejaVuFont", "fonts-dejavu-core", "the settings window's font, which it asks for by name"},
    {"kissfft", "libkissfft-float[0-9]+", "the spectrum"},
    {"Highway", "libhwy[0-9]+", "the fast frame painter"},
    {"utf8proc", "libutf8proc[0-9]+", "the order of a folder's names"},
    {"Expat", "libexpat1", "XSPF playlists"},
    {"libavcodec", "libavcodec[0-9]+", "morvek-capture's encoders"},
    {"libavformat", "libavformat[0-9]+", "morvek-capture's video files"},
};

INSTANTIATE_TEST_SUITE_P(Libraries, DependencyTest, ::testing::ValuesIn(kDependencyCases),
                         [](const ::testing::TestParamInfo<DependencyCase>& info) { return info.param.name; });

TEST(DebPackageTest, HoldsTheProgramsDesktopFilesAndCompressedManualPagesAndDocumentsButAPlainCopyright) {
  const UnpackedPackage unpacked;
  const std::set<std::string> expected{
      "usr/bin/morvek",
      "usr/bin/morvek-capture",
      "usr/share/man/man1/morvek.1.gz",
      "usr/share/man/man1/morvek-capture.1.gz",
      "usr/share/doc/morvek/README.md.gz",
      "usr/share/doc/morvek/cincinnati-bridge.md.gz",
      "usr/share/doc/morvek/copyright",
      "usr/share/doc/morvek/changelog.gz",
      std::string("usr/share/") + kDesktopEntryPath,
      std::string("usr/share/") + kMetainfoPath,
      std::string("usr/share/") + kScalableIconPath,
  };
  EXPECT_EQ(unpacked.files(), expected);
}

TEST(DebPackageTest, DesktopEntryMetainfoAndIconPassTheirValidatorsSilently) {
  const UnpackedPackage unpacked;
  const std::vector<std::string> complaints = desktopFileComplaints(unpacked.root(), "usr/share");
  EXPECT_TRUE(complaints.empty()) << ::testing::PrintToString(complaints);
}

TEST(DebPackageTest, CompressedFilesUnpackToTheirSources) {
  const UnpackedPackage unpacked;
  const std::pair<const char*, const char*> copies[] = {
      {"usr/share/man/man1/morvek.1.gz", "man/morvek.1"},
      {"usr/share/man/man1/morvek-capture.1.gz", "man/morvek-capture.1"},
      {"usr/share/doc/morvek/changelog.gz", "packaging/changelog"},
      {"usr/share/doc/morvek/README.md.gz", "README.md"},
      {"usr/share/doc/morvek/cincinnati-bridge.md.gz", "assets/cincinnati-bridge.md"},
  };
  for (const auto& [packaged, source] : copies) {
    const test::CommandResult text = runCommand("gzip -dc " + shellQuote((unpacked / packaged).string()));
    EXPECT_EQ(text.exitCode, 0) << packaged << ": " << text.errors;
    EXPECT_EQ(text.output, readFile(sourceFile(source))) << packaged;
  }
}

TEST(DebPackageTest, UnpackedProgramsReportTheProjectVersionWithoutADisplay) {
  const UnpackedPackage unpacked;
  for (const std::string program : {"morvek", "morvek-capture"}) {
    const test::CommandResult version =
        runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote((unpacked / ("usr/bin/" + program)).string()) +
                   " --version");
    EXPECT_EQ(version.exitCode, 0) << program << ": " << version.errors;
    EXPECT_EQ(version.output, program + " " + kProjectVersion + "\n");
  }
}

/// The arguments of a desktop entry's Exec line for the opened files, as a file manager
/// passes them: split at spaces (the entry quotes nothing), %F replaced by every file.
std::vector<std::string> execArguments(const std::string& exec, const std::vector<fs::path>& files) {
  std::vector<std::string> arguments;
  std::istringstream words(exec);
  for (std::string word; words >> word;) {
    if (word == "%F") {
      for (const fs::path& file : files) arguments.push_back(file.string());
    } else {
      arguments.push_back(word);
    }
  }
  return arguments;
}

class UnpackedShowTest : public e2e::ShowRunTest {};

TEST_F(UnpackedShowTest, LoudMusicLightsTheNoiseBandAndEscapeEndsWith0) {
  const UnpackedPackage unpacked;
  fs::copy_file(e2e::makeMp3("synth 30 whitenoise vol 0.8"), musicPath());
  e2e::ShowProcess show(dir.path(), environment, unpacked / "usr/bin/morvek");
  const std::string window = startShow(show);
  expectFrame(e2e::Frame::kNoiseBand);
  endWithEscape(show, window);
}

TEST_F(UnpackedShowTest, FilesOpenedThroughTheDesktopEntryAreTheListShown) {
  const UnpackedPackage unpacked;
  // Elsewhere than the show's folder, with a space in its name, and no default file beside it.
  const TempDir music;
  const fs::path song = music / "Some Song.mp3";
  const fs::path other = music / "Other Song.mp3";
  fs::copy_file(e2e::makeMp3("synth 30 whitenoise vol 0.8"), song);
  fs::copy_file(e2e::makeMp3("synth 30 whitenoise vol 0.8"), other);
  const std::string exec = desktopEntryValue(readFile(unpacked / (std::string("usr/share/") + kDesktopEntryPath)), "Exec");
  std::vector<std::string> arguments = execArguments(exec, {song, other});
  ASSERT_GE(arguments.size(), 2u) << exec;
  const fs::path program = unpacked / "usr/bin" / arguments.front();
  arguments.erase(arguments.begin());
  e2e::ShowProcess show(dir.path(), environment, program, arguments);
  const std::string window = startShow(show);
  expectFrame(e2e::Frame::kNoiseBand);
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: Some Song.mp3\n");
  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::package
