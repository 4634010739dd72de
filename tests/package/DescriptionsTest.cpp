// What the package and the software centre tell a user before the install: that the show plays
// each track once, that it flashes, and where the project lives.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopFiles.h"
#include "PackageFiles.h"

namespace morvek::package {
namespace {

/// A field of a stanza of debian/control, its continuation lines joined by newlines; empty when
/// the stanza or the field is not there. `package` empty is the source stanza.
std::string controlField(const std::string& package, const std::string& field) {
  std::istringstream control(readFile(sourceFile("debian/control")));
  bool inStanza = package.empty();
  bool inField = false;
  std::string value;
  for (std::string line; std::getline(control, line);) {
    if (line.empty()) {
      if (inStanza && !value.empty()) return value;
      inStanza = false;
      inField = false;
    } else if (line == "Package: " + package) {
      inStanza = true;
    } else if (inStanza && line.starts_with(field + ":")) {
      inField = true;
      value = line.substr(field.size() + 1);
      value.erase(0, value.find_first_not_of(' '));
    } else if (inField && line.starts_with(" ")) {
      value += '\n';
      value.append(line, 1);
    } else {
      inField = false;
    }
  }
  return value;
}

/// The metainfo's <description>, as written in its template.
std::string metainfoDescription() {
  const std::string metainfo = readFile(sourceFile("packaging/desktop/metainfo.xml.in"));
  const std::size_t start = metainfo.find("<description>");
  const std::size_t end = metainfo.find("</description>");
  return start == std::string::npos || end == std::string::npos ? "" : metainfo.substr(start, end - start);
}

/// The same text with every run of white space as one space, as a reader sees it.
std::string flowing(const std::string& text) {
  std::istringstream words(text);
  std::string flowed;
  for (std::string word; words >> word;) {
    if (!flowed.empty()) flowed += ' ';
    flowed += word;
  }
  return flowed;
}

struct TextCase {
  const char* name;
  std::string text;
  std::vector<std::string> says;
  std::vector<std::string> saysNot;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class DescriptionTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DescriptionTest, SaysWhatTheProgramDoesTodayWithTheFlashingWarning) {
  const std::string text = flowing(GetParam().text);
  ASSERT_FALSE(text.empty());
  for (const std::string& said : GetParam().says) EXPECT_NE(text.find(said), std::string::npos) << said << " is not in: " << text;
  for (const std::string& wrong : GetParam().saysNot) EXPECT_EQ(text.find(wrong), std::string::npos) << wrong << " is in: " << text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DescriptionTest,
    ::testing::Values(
        TextCase{"ShowPackage", controlField("morvek", "Description"),
                 {"each track once", "playlists (M3U, PLS, XSPF)", "Warning: the show flashes", "seizures", "--flash-limit"},
                 {"in a loop"}},
        TextCase{"CapturePackage", controlField("morvek-capture", "Description"),
                 {"playlists", "chapter per track", "Warning: the videos flash", "seizures", "--flash-limit"},
                 {"in a loop"}},
        TextCase{"ShowMetainfo", metainfoDescription(),
                 {"each track once", "playlists (M3U, PLS, XSPF)", "Warning:", "flashes", "seizures"},
                 {"in a loop"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(DescriptionsTest, MetainfoNamesTheHomepageOfTheSourcePackageAndTheDevelopers) {
  const std::string metainfo = readFile(sourceFile("packaging/desktop/metainfo.xml.in"));
  const std::string homepage = controlField("", "Homepage");
  EXPECT_TRUE(homepage.starts_with("https://")) << homepage;
  EXPECT_NE(metainfo.find("<url type=\"homepage\">" + homepage + "</url>"), std::string::npos) << metainfo;
  // Debian 12's appstreamcli knows <developer_name>, not the <developer> of AppStream 1.0.
  const std::vector<std::string> developers = xmlElementTexts(metainfo, "developer_name");
  ASSERT_EQ(developers.size(), 1u) << metainfo;
  EXPECT_NE(developers.front().find("morvek"), std::string::npos) << developers.front();
}

/// The License field of the Files paragraph of debian/copyright that names `file`; empty when none does.
std::string copyrightLicenceOf(const std::string& file) {
  std::istringstream copyright(readFile(sourceFile("debian/copyright")));
  bool inParagraph = false;
  for (std::string line; std::getline(copyright, line);) {
    if (line.starts_with("Files:")) {
      std::istringstream patterns(line.substr(6));
      inParagraph = false;
      for (std::string pattern; patterns >> pattern;) inParagraph = inParagraph || pattern == file;
    } else if (inParagraph && line.starts_with("License:")) {
      return flowing(line.substr(8));
    }
  }
  return "";
}

// Both carry the photograph, which is not the project's own work.
TEST(DescriptionsTest, CopyrightGivesThePhotographsLicenceToEveryFileThatShowsIt) {
  for (const char* file : {"assets/cincinnati-bridge.pcx", "docs/show.png"}) {
    EXPECT_NE(copyrightLicenceOf(file).find("public-domain"), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace morvek::package
