// The Debian packages that `make package` makes, morvek and morvek-capture: what lintian says of
// the upload, their fields, dependencies and files, both installed with dpkg into a scratch root,
// and their programs run from there and from the capture's package alone. Nothing is installed
// into the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

/// The one file the fixture made whose name starts with `prefix` and ends with `suffix`.
fs::path builtFile(const std::string& prefix, const std::string& suffix) {
  std::vector<fs::path> found;
  // The iteration order of a directory is unspecified, so the loop gathers every match instead of
  // taking the first. Subdirectories are not entered.
  for (const fs::directory_entry& entry : fs::directory_iterator(MORVEK_DEB_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(suffix)) found.push_back(entry.path());
  }
  // No match and several matches both stop here, so a package left over from another build cannot
  // be tested by mistake. Throwing, unlike ASSERT, also works in functions that return a value and
  // in the constructors below; GoogleTest reports it as a failure of the running test.
  if (found.size() != 1) throw std::runtime_error("expected one " + prefix + "*" + suffix + " in " MORVEK_DEB_DIR);
  return found.front();
}

/// "morvek_" does not match morvek-capture_ or morvek-dbgsym_.
fs::path builtPackage(const std::string& package) { return builtFile(package + "_", ".deb"); }

fs::path builtChanges() { return builtFile("morvek_", ".changes"); }

std::string controlField(const fs::path& package, const std::string& field) {
  // `field` goes into the command unquoted, so callers pass plain field names. Asked for a single
  // field, dpkg-deb prints its value without the name in front.
  const test::CommandResult result = runCommand("dpkg-deb --field " + shellQuote(package.string()) + " " + field);
  if (result.exitCode != 0) throw std::runtime_error("dpkg-deb --field failed: " + result.errors);
  // Only trailing newlines are removed, so one-line values compare equal to plain strings.
  // Newlines inside a value stay, and the synopsis check cuts Description at the first of them.
  std::string value = result.output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

/// One package unpacked into a scratch directory with `dpkg-deb -x`, nothing else beside it.
class UnpackedPackage {
 public:
  explicit UnpackedPackage(const std::string& package) {
    // root_ is a member, so its directory exists before this body runs. A failed unpack throws,
    // and tests that hold an UnpackedPackage therefore need no check of their own, unlike those
    // that use ScratchInstall.
    const test::CommandResult unpack =
        runCommand("dpkg-deb -x " + shellQuote(builtPackage(package).string()) + " " + shellQuote(root_.path()));
    if (unpack.exitCode != 0) throw std::runtime_error("dpkg-deb -x failed: " + unpack.errors);
  }
  fs::path operator/(const std::string& relative) const { return root_ / relative; }
  const fs::path& root() const { return root_.path(); }
  std::set<std::string> files() const { return regularFilesUnder(root_.path()); }

 private:
  TempDir root_;
};

/// Both packages installed by `dpkg -i` into a scratch root with a database of its own. That
/// database knows none of the machine's packages, so their dependencies count as met
/// (--force-depends); the machine's libraries serve the programs. dpkg still refuses files
/// that two packages both ship.
class ScratchInstall {
 public:
  // The database has to be laid out before dpkg runs on the new root. A failed install does not
  // throw: the result is kept, and each test asserts result().exitCode before it relies on the
  // installed files.
  ScratchInstall() {
    for (const char* directory : {"info", "updates", "triggers"}) fs::create_directories(root_ / "var/lib/dpkg" / directory);
    // Opening the stream is enough to create the file. Both stay empty, which dpkg reads as a
    // database with no packages.
    for (const char* file : {"status", "available"}) std::ofstream(root_ / "var/lib/dpkg" / file);
    // Without root rights dpkg cannot chroot, so --force-script-chrootless lets maintainer scripts
    // run outside the scratch root. Both packages go into one call, so a file shipped by both
    // makes this command fail.
    result_ = runCommand(dpkg() + " --force-depends --force-script-chrootless -i " +
                         shellQuote(builtPackage("morvek").string()) + " " +
                         shellQuote(builtPackage("morvek-capture").string()));
  }
  const test::CommandResult& result() const { return result_; }
  fs::path operator/(const std::string& relative) const { return root_ / relative; }
  /// dpkg on this root, as any user.
  std::string dpkg() const { return "dpkg --root=" + shellQuote(root_.path()) + " --force-not-root"; }
  /// dpkg-query on this root's database.
  std::string dpkgQuery() const { return "dpkg-query --root=" + shellQuote(root_.path()); }

 private:
  TempDir root_;
  test::CommandResult result_;
};

TEST(DebPackageTest, LintianReportsNoErrorsAndNoWarningsOnTheSourceAndBothPackages) {
  // Given the .changes file, lintian checks the files listed in it, which covers the source and
  // both packages in one run. A display limit of 0 prints every instance of a tag instead of
  // cutting the list short.
  const test::CommandResult lintian =
      runCommand("lintian --tag-display-limit 0 " + shellQuote(builtChanges().string()));
  std::vector<std::string> findings;
  std::istringstream lines(lintian.output);
  for (std::string line; std::getline(lines, line);) {
    // Only errors and warnings count as findings; lines of other severities are let through but
    // still appear in the failure message.
    if (line.starts_with("E: ") || line.starts_with("W: ")) findings.push_back(line);
  }
  EXPECT_TRUE(findings.empty()) << lintian.output;
  // The exit code is checked as well because a lintian that breaks down may print no E: or W: line
  // at all, which would leave the findings empty.
  EXPECT_EQ(lintian.exitCode, 0) << lintian.output << lintian.errors;
}

TEST(DebPackageTest, ChangesCarryTheSourceAndBothPackages) {
  // The text needs a variable of its own: the smatch below keeps iterators into it, so a temporary
  // would not do.
  const std::string changes = readFile(builtChanges());
  std::smatch binary;
  // ASSERT, since binary[1] is read next. The newline at the front ties the match to the start of
  // a line, so a field whose name merely ends in Binary is not taken.
  ASSERT_TRUE(std::regex_search(changes, binary, std::regex("\nBinary: ([^\n]*)\n"))) << changes;
  std::istringstream names(binary[1].str());
  std::set<std::string> packages;
  for (std::string name; names >> name;) packages.insert(name);
  EXPECT_EQ(packages, (std::set<std::string>{"morvek", "morvek-capture"}));
  // builtFile insists on one match, so the source has to come as a single .tar.xz. A source split
  // into an .orig and a .debian tarball would give two matches and throw.
  for (const fs::path& file : {builtFile("morvek_", ".dsc"), builtFile("morvek_", ".tar.xz"), builtPackage("morvek"),
                               builtPackage("morvek-capture")}) {
    // File names stand last on their lines in a .changes file. The space before and the newline
    // after make the whole name match, not a part of a longer one such as a name with another
    // prefix or a further suffix.
    std::string entry(1, ' ');
    entry += file.filename().string();
    entry += '\n';
    EXPECT_NE(changes.find(entry), std::string::npos) << file << " not in\n" << changes;
  }
}

/// A package's name as a test's name, which allows no '-'.
std::string testName(const std::string& package) { return std::regex_replace(package, std::regex("-"), "_"); }

struct ControlCase {
  const char* package;
  const char* section;
  const char* synopsis;  //!< the description's first line
};

// GoogleTest finds this overload through the parameter's namespace and uses it when it prints a
// case. Without it the struct would be shown as raw bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.package; }

class ControlTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlTest, ControlNamesThePackageItsVersionAndItsPlace) {
  const fs::path package = builtPackage(GetParam().package);
  // The architecture is read from the package itself, so the test holds on any machine it is built
  // on. Debian leaves an epoch out of file names, so name and Version field can agree with the
  // same kProjectVersion only when it has none.
  EXPECT_EQ(package.filename().string(), std::string(GetParam().package) + "_" + kProjectVersion + "_" +
                                             controlField(package, "Architecture") + ".deb");
  EXPECT_EQ(controlField(package, "Package"), GetParam().package);
  EXPECT_EQ(controlField(package, "Version"), kProjectVersion);
  EXPECT_EQ(controlField(package, "Section"), GetParam().section);
  // regex_match has to cover the whole field: a name, a space and one address in angle brackets
  // with a single @ in it. A second maintainer after the first would not match.
  EXPECT_TRUE(std::regex_match(controlField(package, "Maintainer"), std::regex(R"([^<>]+ <[^<>@ ]+@[^<>@ ]+>)")));
  const std::string description = controlField(package, "Description");
  // The synopsis is everything before the first newline. If there is no newline, find returns npos
  // and substr yields the whole value.
  EXPECT_EQ(description.substr(0, description.find('\n')), GetParam().synopsis);
}

const ControlCase kControlCases[] = {
    {"morvek", "sound", "music-reactive audio-visual show of grey noise"},
    {"morvek-capture", "video", "render morvek's music-reactive show into a video file"},
};

INSTANTIATE_TEST_SUITE_P(Packages, ControlTest, ::testing::ValuesIn(kControlCases),
                         [](const ::testing::TestParamInfo<ControlCase>& info) { return testName(info.param.package); });

struct DependencyCase {
  const char* name;
  const char* package;   //!< whose Depends
  // Where a library's package name ends in its ABI number the pattern takes [0-9]+, so a
  // distribution with a newer library still passes. Dots are escaped because they would otherwise
  // match any character.
  const char* depended;  //!< a regular expression for the name of a package depended on
  bool wanted;           //!< false: no package of that name may be in Depends
  const char* why;
};

void PrintTo(const DependencyCase& c, std::ostream* out) { *out << c.name; }

class DependencyTest : public ::testing::TestWithParam<DependencyCase> {};

TEST_P(DependencyTest, DependsListsWhatTheProgramNeedsAndNothingOfTheOther) {
  const std::string depends = controlField(builtPackage(GetParam().package), "Depends");
  // The inner group keeps alternatives such as "libpulse0|libx11-6" together. A name must begin
  // the field or follow ", ", and must end at " (", a comma or the end of the field. So "morvek"
  // does not match an entry "morvek-capture (>= 1)": after morvek comes '-', which is none of
  // these.
  const std::regex entry(std::string("(^|, )(") + GetParam().depended + ")( \\(|,|$)");
  // One comparison serves both kinds of case: a wanted package that is absent fails, and so does
  // an unwanted one that is present.
  EXPECT_EQ(std::regex_search(depends, entry), GetParam().wanted) << GetParam().why << "; Depends: " << depends;
}

const DependencyCase kDependencyCases[] = {
    {"ShowSDL2", "morvek", "libsdl2-2\\.0-0", true, "the show's window and frames"},
    {"ShowSDL2Mixer", "morvek", "libsdl2-mixer-2\\.0-0", true, "the show's music"},
    {"ShowSndfile", "morvek", "libsndfile1", true, "the show's trial decode of a music file"},
    {"ShowMpg123", "morvek", "libmpg123-0", true, "the show's search for an MP3 behind junk"},
    {"ShowSystemd", "morvek", "libsystemd0", true, "MPRIS on the session bus, for the desktop's media controls"},
    {"ShowFLTK", "morvek", "libfltk1\\.3", true, "the settings window"},
    {"ShowPulse", "morvek", "libpulse0", true, "listening to what the desktop plays"},
    {"ShowDejaVuFont", "morvek", "fonts-dejavu-core", true, "the settings window's font, which it asks for by name"},
    {"ShowKissfft", "morvek", "libkissfft-float[0-9]+", true, "the spectrum"},
    {"ShowHighway", "morvek", "libhwy[0-9]+", true, "the fast frame painter"},
    {"ShowUtf8proc", "morvek", "libutf8proc[0-9]+", true, "the order of a folder's names"},
    {"ShowExpat", "morvek", "libexpat1", true, "XSPF playlists"},
    {"ShowNoFFmpeg", "morvek", "lib(avcodec|avformat|avutil|swresample|swscale)[0-9]+|libx264-[0-9]+", false,
     "the show plays without FFmpeg"},
    {"ShowNoCapture", "morvek", "morvek-capture", false, "the show needs no capture"},
    {"CaptureLibavcodec", "morvek-capture", "libavcodec[0-9]+", true, "the encoders, libx264's among them"},
    {"CaptureLibavformat", "morvek-capture", "libavformat[0-9]+", true, "the video files"},
    {"CaptureLibswresample", "morvek-capture", "libswresample[0-9]+", true, "the music at the encoder's rate"},
    {"CaptureKissfft", "morvek-capture", "libkissfft-float[0-9]+", true, "the spectrum"},
    {"CaptureHighway", "morvek-capture", "libhwy[0-9]+", true, "the fast frame painter"},
    {"CaptureUtf8proc", "morvek-capture", "libutf8proc[0-9]+", true, "the order of a folder's names"},
    {"CaptureExpat", "morvek-capture", "libexpat1", true, "XSPF playlists"},
    {"CaptureNoDesktop", "morvek-capture", "libsdl2.*|libfltk.*|libpulse0|libx11-6|libsystemd0|fonts-.*", false,
     "the capture runs on a machine with no display and no sound"},
    {"CaptureNoShow", "morvek-capture", "morvek", false, "the capture stands alone"},
};

INSTANTIATE_TEST_SUITE_P(Libraries, DependencyTest, ::testing::ValuesIn(kDependencyCases),
                         [](const ::testing::TestParamInfo<DependencyCase>& info) { return info.param.name; });

struct ContentsCase {
  const char* package;
  std::vector<std::string> files;
};

void PrintTo(const ContentsCase& c, std::ostream* out) { *out << c.package; }

class ContentsTest : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(ContentsTest, HoldsItsProgramItsManualPageAndItsDocumentsAndNothingOfTheOther) {
  const UnpackedPackage unpacked(GetParam().package);
  // The sets must be equal, so a missing file fails and so does an extra one. Whoever makes a
  // package ship another file has to add it to kContentsCases. The order of the lists there does
  // not matter.
  EXPECT_EQ(unpacked.files(), std::set<std::string>(GetParam().files.begin(), GetParam().files.end()));
}

// dh_compress leaves notes under 4 kB as they are, and the copyright file always.
const ContentsCase kContentsCases[] = {
    {"morvek",
     {
         "usr/bin/morvek",
         "usr/share/man/man1/morvek.1.gz",
         "usr/share/doc/morvek/README.md.gz",
         "usr/share/doc/morvek/cincinnati-bridge.md",
         "usr/share/doc/morvek/docs/show.png",
         "usr/share/doc/morvek/copyright",
         "usr/share/doc/morvek/changelog.gz",
         std::string("usr/share/") + kDesktopEntryPath,
         std::string("usr/share/") + kMetainfoPath,
         std::string("usr/share/") + kScalableIconPath,
     }},
    {"morvek-capture",
     {
         "usr/bin/morvek-capture",
         "usr/share/man/man1/morvek-capture.1.gz",
         "usr/share/doc/morvek-capture/copyright",
         "usr/share/doc/morvek-capture/changelog.gz",
     }},
};

INSTANTIATE_TEST_SUITE_P(Packages, ContentsTest, ::testing::ValuesIn(kContentsCases),
                         [](const ::testing::TestParamInfo<ContentsCase>& info) { return testName(info.param.package); });

/// The libraries a program asks the dynamic linker for (its NEEDED entries).
std::vector<std::string> neededLibraries(const fs::path& program) {
  const test::CommandResult dynamic = runCommand("readelf --dynamic " + shellQuote(program.string()));
  if (dynamic.exitCode != 0) throw std::runtime_error("readelf failed: " + dynamic.errors);
  // From "(NEEDED)  Shared library: [libc.so.6]" the group takes "libc.so.6". Only libraries the
  // program links directly have such entries; those its libraries bring in turn are not listed.
  const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  std::vector<std::string> libraries;
  // The default-constructed `end` marks the end of the matches. The iterator refers to
  // dynamic.output and `needed` without copying them, so both have to outlive the loop.
  for (std::sregex_iterator it(dynamic.output.begin(), dynamic.output.end(), needed), end; it != end; ++it) {
    libraries.push_back((*it)[1]);
  }
  return libraries;
}

/// For each library this machine's dynamic linker knows by soname, the packages that own a
/// link-time name (libfoo.so) of the same file: its development packages.
std::map<std::string, std::set<std::string>> developmentPackagesBySoname() {
  // Two lists are joined on the real file behind their names: the .so links in the library
  // directory and the sonames in the linker's cache. With libSDL2.so and libSDL2-2.0.so.0 leading
  // to one file, the soname gets that link, and the link's owner is the development package.
  // dpkg-query then names the owners.
  const test::CommandResult cache = runCommand("ldconfig --print-cache");
  const test::CommandResult multiarch = runCommand("dpkg-architecture --query DEB_HOST_MULTIARCH");
  if (cache.exitCode != 0 || multiarch.exitCode != 0) throw std::runtime_error("ldconfig or dpkg-architecture failed");
  // Each link-time name by the file it leads to.
  std::map<fs::path, std::vector<fs::path>> linksByFile;
  const fs::path libraryDirectory = "/usr/lib/" + multiarch.output.substr(0, multiarch.output.find('\n'));
  for (const fs::directory_entry& entry : fs::directory_iterator(libraryDirectory)) {
    std::error_code error;
    // With an error code, a dangling link is reported in `error` and skipped below; the other form
    // of canonical would throw and end the test.
    const fs::path file = fs::canonical(entry.path(), error);
    // extension() is what follows the last dot, so libfoo.so passes while libfoo.so.1, with the
    // extension ".1", does not. A .so that is a regular file, such as a linker script or a plugin,
    // is left out too.
    if (entry.is_symlink() && entry.path().extension() == ".so" && !error) linksByFile[file].push_back(entry.path());
  }
  // "\tlibSDL2-2.0.so.0 (libc6,x86-64) => /lib/x86_64-linux-gnu/libSDL2-2.0.so.0"
  const std::regex line(R"(^\s+(\S+) \([^)]*\) => (\S+)$)");
  std::map<std::string, std::vector<fs::path>> linksBySoname;
  std::string allLinks;
  std::istringstream lines(cache.output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    std::error_code error;
    // A soname can be in the cache several times, for instance for another architecture. The first
    // line whose file has a link-time name here wins; lines dropped below are not recorded, so a
    // later line for the same soname still gets its chance.
    if (!std::regex_match(text, match, line) || linksBySoname.contains(match[1])) continue;
    const fs::path file = fs::canonical(match[2].str(), error);
    if (error || !linksByFile.contains(file)) continue;
    linksBySoname[match[1]] = linksByFile[file];
    // Each path is preceded by a space, so the string can follow --search directly. A file with
    // several link-time names contributes all of them.
    for (const fs::path& link : linksByFile[file]) {
      allLinks += ' ';
      allLinks += shellQuote(link.string());
    }
  }
  // "libsdl2-dev:amd64: /usr/lib/x86_64-linux-gnu/libSDL2.so", one dpkg-query for them all.
  const test::CommandResult owners = runCommand("dpkg-query --search" + allLinks);
  // The exit code of the search is not consulted: dpkg-query fails as soon as one path belongs to
  // no package, as with a link made by hand, yet still prints the owners of the others.
  std::map<fs::path, std::string> ownerOfLink;
  std::istringstream ownerLines(owners.output);
  for (std::string text; std::getline(ownerLines, text);) {
    // In "libsdl2-dev:amd64: /usr/..." the first ": /" is the one after amd64. Skipping two
    // characters from there leaves the path from its slash on, and cutting the line at its first
    // ':' or ',' leaves "libsdl2-dev", without the architecture or further owners.
    const std::size_t separator = text.find(": /");
    if (separator == std::string::npos) continue;
    ownerOfLink[text.substr(separator + 2)] = text.substr(0, text.find_first_of(":,"));
  }
  std::map<std::string, std::set<std::string>> packages;
  for (const auto& [soname, links] : linksBySoname) {
    for (const fs::path& link : links) {
      // operator[] adds the soname only when there is an owner to insert. The map therefore never
      // holds an empty set, and a soname without a known owner is simply absent.
      if (ownerOfLink.contains(link)) packages[soname].insert(ownerOfLink[link]);
    }
  }
  return packages;
}

// A library added to a program's link without its -dev package in Build-Depends still builds
// on a developer's machine, where it is installed, and fails on a clean build daemon.
TEST(DebPackageTest, BuildDependsNamesTheDevelopmentPackageOfEveryLibraryThePackagedProgramsLink) {
  // The compiler's own libraries, which build-essential brings.
  const std::set<std::string> toolchain{"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"};
  const std::set<std::string> declared = buildDepends();
  // debhelper-compat serves as a probe that the list was read at all. With an empty list every
  // library below would be reported as undeclared, which would hide the real cause.
  ASSERT_TRUE(declared.contains("debhelper-compat")) << ::testing::PrintToString(declared);
  const std::map<std::string, std::set<std::string>> developmentPackages = developmentPackagesBySoname();
  const ScratchInstall installed;
  ASSERT_EQ(installed.result().exitCode, 0) << installed.result().errors;
  for (const std::string program : {"morvek", "morvek-capture"}) {
    for (const std::string& library : neededLibraries(installed / ("usr/bin/" + program))) {
      if (toolchain.contains(library)) continue;
      const auto found = developmentPackages.find(library);
      // A library missing from the map becomes an empty set, and then both expectations fail: the
      // first says the -dev package is not installed here, and any_of over nothing is false. With
      // a non-empty set only the second can fail, and one declared owner satisfies it.
      const std::set<std::string> development = found == developmentPackages.end() ? std::set<std::string>{} : found->second;
      EXPECT_FALSE(development.empty()) << program << " links " << library << ", whose -dev package is not installed";
      EXPECT_TRUE(std::any_of(development.begin(), development.end(),
                              [&](const std::string& package) { return declared.contains(package); }))
          << program << " links " << library << "; Build-Depends names none of "
          << ::testing::PrintToString(development);
    }
  }
}

TEST(DebPackageTest, PackagedFilesAreTheirSourcesWhetherCompressedOrNot) {
  struct Copy {
    const char* package;
    const char* packaged;
    const char* source;
  };
  const Copy copies[] = {
      {"morvek", "usr/share/man/man1/morvek.1.gz", "man/morvek.1"},
      {"morvek", "usr/share/doc/morvek/changelog.gz", "debian/changelog"},
      {"morvek", "usr/share/doc/morvek/copyright", "debian/copyright"},
      {"morvek", "usr/share/doc/morvek/README.md.gz", "README.md"},
      {"morvek", "usr/share/doc/morvek/cincinnati-bridge.md", "assets/cincinnati-bridge.md"},
      {"morvek", "usr/share/doc/morvek/docs/show.png", "docs/show.png"},
      {"morvek-capture", "usr/share/man/man1/morvek-capture.1.gz", "man/morvek-capture.1"},
      {"morvek-capture", "usr/share/doc/morvek-capture/changelog.gz", "debian/changelog"},
      {"morvek-capture", "usr/share/doc/morvek-capture/copyright", "debian/copyright"},
  };
  const UnpackedPackage show("morvek");
  const UnpackedPackage capture("morvek-capture");
  for (const Copy& copy : copies) {
    // The name is made a std::string because == on two char pointers would compare addresses. Both
    // packages are unpacked once before the loop, and the conditional only picks one of them,
    // without a copy.
    const fs::path file = (std::string(copy.package) == "morvek" ? show : capture) / copy.packaged;
    std::string text;
    if (file.extension() == ".gz") {
      // Compressed bytes depend on gzip's level and header, so the unpacked text is what is
      // compared. EXPECT lets the loop go on to the remaining files after a failure.
      const test::CommandResult unpacked = runCommand("gzip -dc " + shellQuote(file.string()));
      EXPECT_EQ(unpacked.exitCode, 0) << copy.packaged << ": " << unpacked.errors;
      text = unpacked.output;
    } else {
      text = readFile(file);
    }
    EXPECT_EQ(text, readFile(sourceFile(copy.source))) << copy.packaged;
  }
}

TEST(DebPackageTest, DesktopEntryMetainfoAndIconPassTheirValidatorsSilently) {
  const UnpackedPackage unpacked("morvek");
  const std::vector<std::string> complaints = desktopFileComplaints(unpacked.root(), "usr/share");
  EXPECT_TRUE(complaints.empty()) << ::testing::PrintToString(complaints);
}

TEST(DebPackageTest, BothPackagesInstallTogetherWithDpkgAndOwnTheirPrograms) {
  const ScratchInstall installed;
  ASSERT_EQ(installed.result().exitCode, 0) << installed.result().output << installed.result().errors;
  const test::CommandResult status =
      runCommand(installed.dpkgQuery() + " --show --showformat='${Package} ${Version} ${db:Status-Abbrev}\\n'");
  // The abbreviated status has three characters: wanted state, actual state and an error flag. "ii
  // " is wanted and installed with a blank for no error, hence the space before each newline. The
  // whole output is compared, so a third package in the database would fail too.
  EXPECT_EQ(status.output, std::string("morvek ") + kProjectVersion + " ii \nmorvek-capture " + kProjectVersion +
                               " ii \n")
      << status.errors;
  for (const std::string program : {"morvek", "morvek-capture"}) {
    // The database records paths as on a real system, so the search is for /usr/bin/... without
    // the scratch root in front.
    const test::CommandResult owner = runCommand(installed.dpkgQuery() + " --search /usr/bin/" + program);
    EXPECT_EQ(owner.output, program + ": /usr/bin/" + program + "\n") << owner.errors;
  }
}

TEST(DebPackageTest, InstalledProgramsReportTheProjectVersionWithoutADisplay) {
  const ScratchInstall installed;
  ASSERT_EQ(installed.result().exitCode, 0) << installed.result().errors;
  for (const std::string program : {"morvek", "morvek-capture"}) {
    // Both variables are removed from the environment, so a program that connected to a display
    // before it handled --version would fail here even on a desktop.
    const test::CommandResult version = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " +
                                                   shellQuote((installed / ("usr/bin/" + program)).string()) + " --version");
    EXPECT_EQ(version.exitCode, 0) << program << ": " << version.errors;
    EXPECT_EQ(version.output, program + " " + kProjectVersion + "\n");
  }
}

TEST(DebPackageTest, CapturePackageAloneWritesAnH264VideoWithoutADisplayByteForByteAsTheBuiltCapture) {
  const UnpackedPackage capture("morvek-capture");
  const TempDir work;
  fs::copy_file(e2e::makeMp3("synth 2 whitenoise vol 0.8"), work / "song.mp3");
  // The package is built with Debian's compiler flags, this build with its own; the video
  // must not tell them apart.
  for (const auto& [program, video] : {std::pair{capture / "usr/bin/morvek-capture", "packaged.mp4"},
                                       std::pair{fs::path(MORVEK_CAPTURE_BINARY), "built.mp4"}}) {
    // Both runs start in the same folder with the same relative song name and the same options, so
    // the program and the output's name are all that differs. One second at 10 frames per second
    // keeps the videos short.
    const test::CommandResult run = runCommand("cd " + shellQuote(work.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                               shellQuote(program.string()) + " --seconds 1 --fps 10 song.mp3 " + video);
    // ASSERT ends the test at the first failed run, since the checks below need both videos.
    ASSERT_EQ(run.exitCode, 0) << program << ": " << run.errors;
  }
  // libx264 reaches the capture only through libavcodec, so the video proves it is there.
  const test::CommandResult probe = runCommand("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
                                               "-of default=noprint_wrappers=1:nokey=1 " +
                                               shellQuote((work / "packaged.mp4").string()));
  EXPECT_EQ(probe.output, "h264\n") << probe.errors;
  // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both binary files when
  // they differ.
  EXPECT_TRUE(readFile(work / "packaged.mp4") == readFile(work / "built.mp4")) << "the videos differ";
}

/// The Tests: names of debian/tests/control, which autopkgtest runs against the installed packages.
std::vector<std::string> autopkgtestNames(const std::string& control) {
  std::vector<std::string> names;
  std::istringstream lines(control);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("Tests:")) continue;
    // 6 is the length of "Tests:". Commas become spaces so that reading words splits either form:
    // "Tests: one, two" and "Tests: one two" both give one and two. Names are taken from the
    // field's own line.
    std::istringstream words(std::regex_replace(line.substr(6), std::regex(","), " "));
    for (std::string name; words >> name;) names.push_back(name);
  }
  return names;
}

// As autopkgtest runs them on a machine with both packages installed: from the package's root,
// the installed programs on the PATH, a scratch folder in AUTOPKGTEST_TMP, and anything on
// standard error a failure.
TEST(DebPackageTest, AutopkgtestsPassAgainstThePackagesInAScratchRootWithNothingOnStandardError) {
  const std::string control = readFile(sourceFile("debian/tests/control"));
  EXPECT_TRUE(std::regex_search(control, std::regex(R"(\nRestrictions:[^\n]*\bsuperficial\b)"))) << control;
  EXPECT_TRUE(std::regex_search(control, std::regex(R"(\nDepends: morvek, morvek-capture\n)"))) << control;
  const std::vector<std::string> names = autopkgtestNames(control);
  // With no names the loop below would run nothing and the test would pass without having tried
  // anything.
  ASSERT_FALSE(names.empty()) << control;
  const ScratchInstall installed;
  ASSERT_EQ(installed.result().exitCode, 0) << installed.result().errors;
  for (const std::string& name : names) {
    // The packages are installed once for all the tests, but each test gets an empty folder of its
    // own, so none can depend on what another left behind.
    const TempDir scratch;
    // The scratch root's usr/bin comes first on the PATH, so the packaged programs are found
    // before any installed on the machine, while the system's tools stay reachable. The script is
    // started by its path, so it has to be executable.
    const test::CommandResult run = runCommand(
        "cd " + shellQuote(MORVEK_SOURCE_DIR) + " && env -u DISPLAY -u WAYLAND_DISPLAY PATH=" +
        shellQuote((installed / "usr/bin").string() + ":/usr/bin:/bin") + " AUTOPKGTEST_TMP=" +
        shellQuote(scratch.path()) + " " + shellQuote(sourceFile("debian/tests/" + name).string()));
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output << run.errors;
    EXPECT_EQ(run.errors, "") << name;
  }
}

/// The arguments of a desktop entry's Exec line for the opened files, as a file manager
/// passes them: split at spaces (the entry quotes nothing), %F replaced by every file.
std::vector<std::string> execArguments(const std::string& exec, const std::vector<fs::path>& files) {
  std::vector<std::string> arguments;
  std::istringstream words(exec);
  for (std::string word; words >> word;) {
    // Given "prog --x %F" and two files, the result is prog, --x and the two paths. A path goes in
    // as one argument even with spaces in it, because only the Exec text is split. Other field
    // codes are passed on unchanged.
    if (word == "%F") {
      for (const fs::path& file : files) arguments.push_back(file.string());
    } else {
      arguments.push_back(word);
    }
  }
  return arguments;
}

class InstalledShowTest : public e2e::ShowRunTest {};

TEST_F(InstalledShowTest, LoudMusicLightsTheNoiseBandAndEscapeEndsWith0) {
  const ScratchInstall installed;
  ASSERT_EQ(installed.result().exitCode, 0) << installed.result().errors;
  // The music has to be in place before the show starts. `installed` is declared ahead of the
  // show, so it is destroyed after it, and the program's files outlast the process object.
  fs::copy_file(e2e::makeMp3("synth 30 whitenoise vol 0.8"), musicPath());
  e2e::ShowProcess show(dir.path(), environment, installed / "usr/bin/morvek");
  const std::string window = startShow(show);
  expectFrame(e2e::Frame::kNoiseBand);
  endWithEscape(show, window);
}

TEST_F(InstalledShowTest, FilesOpenedThroughTheDesktopEntryAreTheListShown) {
  const ScratchInstall installed;
  ASSERT_EQ(installed.result().exitCode, 0) << installed.result().errors;
  // Elsewhere than the show's folder, with a space in its name, and no default file beside it.
  const TempDir music;
  const fs::path song = music / "Some Song.mp3";
  const fs::path other = music / "Other Song.mp3";
  fs::copy_file(e2e::makeMp3("synth 30 whitenoise vol 0.8"), song);
  fs::copy_file(e2e::makeMp3("synth 30 whitenoise vol 0.8"), other);
  const std::string exec = desktopEntryValue(readFile(installed / (std::string("usr/share/") + kDesktopEntryPath)), "Exec");
  std::vector<std::string> arguments = execArguments(exec, {song, other});
  // At least two are needed: the program's name and something after it. An Exec line of the
  // program alone, without %F, would stop here instead of starting the show without files.
  ASSERT_GE(arguments.size(), 2u) << exec;
  // The entry has to name its program without a leading slash: joining an absolute path would
  // replace everything before it and leave the scratch root. The name is then erased, since
  // ShowProcess takes the program apart from its arguments.
  const fs::path program = installed / "usr/bin" / arguments.front();
  arguments.erase(arguments.begin());
  e2e::ShowProcess show(dir.path(), environment, program, arguments);
  const std::string window = startShow(show);
  expectFrame(e2e::Frame::kNoiseBand);
  // The songs were passed with Some Song first, although Other Song sorts before it, so this line
  // shows that the order of the arguments is kept. "of 2" shows that both files reached the list.
  EXPECT_EQ(show.standardOutput(), "track 1 of 2: Some Song.mp3\n");
  endWithEscape(show, window);
}

}  // namespace
}  // namespace morvek::package
