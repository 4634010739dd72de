// Listing and reading the files of an install or an unpacked package.
#include "PackageFiles.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace morvek::package {

namespace fs = std::filesystem;

// Looks at installed or unpacked trees and at the source tree's own files for the package tests.
// Listings hold paths relative to the root with forward slashes, so they compare directly with
// literals. buildDepends builds on sourceFile and readFile, which throws when the file cannot be
// opened.
std::set<std::string> regularFilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(root).generic_string());
  }
  return files;
}

bool isExecutableByAll(const fs::path& file) {
  const fs::perms all = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // A missing file's permissions are perms::unknown, which has every bit set.
  const fs::file_status status = fs::status(file);
  return fs::is_regular_file(status) && (status.permissions() & all) == all;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path sourceFile(const std::string& relative) { return fs::path(MORVEK_SOURCE_DIR) / relative; }

std::set<std::string> buildDepends() {
  std::istringstream control(readFile(sourceFile("debian/control")));
  std::string field;
  bool inField = false;
  for (std::string line; std::getline(control, line);) {
    if (line.starts_with("Build-Depends:")) {
      inField = true;
      field += line.substr(line.find(':') + 1);
    } else if (inField && line.starts_with(" ")) {
      // Lines starting with a space continue the field; any other line ends it.
      field += line;
    } else {
      inField = false;
    }
  }
  std::set<std::string> names;
  // A name counts only at the start or after ',' or '|', so "cmake (>= 3), gcc | clang" gives
  // cmake, gcc and clang, while the version in brackets is passed over.
  const std::regex name(R"((^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
  for (std::sregex_iterator it(field.begin(), field.end(), name), end; it != end; ++it) names.insert((*it)[2]);
  return names;
}

}  // namespace morvek::package
