// Reading and validating the desktop files of an install or an unpacked package.
#include "DesktopFiles.h"

#include <regex>
#include <sstream>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {

namespace fs = std::filesystem;
using test::runCommand;
using test::shellQuote;

// Reads values out of desktop entries, XML metadata and the MIME database by plain text scanning,
// and runs external validators over an installed tree. desktopEntryValue returns the first match
// inside the main group; since '=' must follow the key directly, a line `Name[de]=` does not
// answer for `Name`. Its result can go on to desktopEntryList when the value is a list. For the
// validators, collectComplaints appends to one vector that desktopFileComplaints passes from check
// to check and then returns.
std::string desktopEntryValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  bool inMainGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) {
      inMainGroup = line == "[Desktop Entry]";
    } else if (inMainGroup && line.starts_with(key + "=")) {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

std::vector<std::string> desktopEntryList(const std::string& value) {
  std::vector<std::string> items;
  std::istringstream parts(value);
  for (std::string item; std::getline(parts, item, ';');) {
    // Doubled separators leave an empty piece, so "a;;b" gives a and b; the closing semicolon of
    // "a;b;" adds no piece.
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

std::vector<std::string> xmlElementTexts(const std::string& document, const std::string& tag) {
  // The tag enters the pattern unescaped, so it must hold no regex metacharacters. Attributes need
  // a space before them, which keeps `id` from matching `<idx>`, and an element with child
  // elements does not match because its text may hold no '<'.
  const std::regex element("<" + tag + "(\\s[^>]*)?>([^<]*)</" + tag + ">");
  std::vector<std::string> texts;
  for (std::sregex_iterator it(document.begin(), document.end(), element), end; it != end; ++it) {
    texts.push_back((*it)[2]);
  }
  return texts;
}

std::set<std::string> mimeTypesOfExtension(const fs::path& mimePackage, const std::string& extension) {
  const std::string database = readFile(mimePackage);
  const std::regex type(R"re(<mime-type type="([^"]+)")re");
  // The closing quote is part of the search, so "mod" does not match a pattern such as "*.modx".
  const std::string glob = "<glob pattern=\"*." + extension + "\"";
  std::set<std::string> types;
  for (std::size_t at = database.find(glob); at != std::string::npos; at = database.find(glob, at + 1)) {
    // A glob stands inside its mime-type element, so the nearest opening tag before it names the
    // type.
    const std::size_t start = database.rfind("<mime-type type=", at);
    if (start == std::string::npos) continue;
    const std::string opening = database.substr(start, database.find('>', start) - start + 1);
    std::smatch match;
    if (std::regex_search(opening, match, type)) types.insert(match[1].str());
  }
  return types;
}

namespace {

/// The output lines of a check that did not pass cleanly, each prefixed with its name.
void collectComplaints(const std::string& name, const test::CommandResult& result, bool silentWhenClean,
                       std::vector<std::string>& complaints) {
  std::istringstream lines(result.output + result.errors);
  // appstreamcli reports each finding as an indented "E:", "W:", "I:" or "P:" line.
  const std::regex finding(R"(^\s*[EWIP]: )");
  bool said = false;
  for (std::string line; std::getline(lines, line);) {
    if (silentWhenClean ? !line.empty() : std::regex_search(line, finding)) {
      complaints.push_back(name + ": " + line);
      said = true;
    }
  }
  // A tool that fails without a reported line still leaves one, such as "xmllint: exit 3", so an
  // empty result also means exit code 0.
  if (result.exitCode != 0 && !said) complaints.push_back(name + ": exit " + std::to_string(result.exitCode));
}

}  // namespace

// Every check runs even when an earlier one complained, and the complaints keep the order of the
// checks.
std::vector<std::string> desktopFileComplaints(const fs::path& root, const std::string& dataDir) {
  const fs::path share = root / dataDir;
  std::vector<std::string> complaints;
  collectComplaints("desktop-file-validate",
                    runCommand("desktop-file-validate " + shellQuote((share / kDesktopEntryPath).string())), true,
                    complaints);
  collectComplaints("appstreamcli validate",
                    runCommand("appstreamcli validate --no-net " + shellQuote((share / kMetainfoPath).string())), false,
                    complaints);
  // validate-tree also checks that the launchable names a desktop entry present in the tree.
  collectComplaints("appstreamcli validate-tree",
                    runCommand("appstreamcli validate-tree --no-net " + shellQuote(root.string())), false, complaints);
  collectComplaints("xmllint", runCommand("xmllint --noout " + shellQuote((share / kScalableIconPath).string())), true,
                    complaints);
  return complaints;
}

}  // namespace morvek::package
