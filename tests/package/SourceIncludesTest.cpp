// The sources include what they use, as a newer compiler's library asks: a header that another
// happened to bring in today may not tomorrow (GCC 13 stopped bringing <cstdint>, GCC 14
// <algorithm>). And every system header the programs include comes from a package that
// debian/control's Build-Depends names, even one that another -dev package brings along today.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::shellQuote;

/// The C++ sources and headers below the source tree's `folder`, as paths relative to the tree.
std::vector<std::string> sourcesUnder(const std::string& folder) {
  std::vector<std::string> sources;
  for (auto it = fs::recursive_directory_iterator(sourceFile(folder)); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "node_modules") {
      it.disable_recursion_pending();
      continue;
    }
    const fs::path extension = it->path().extension();
    if (it->is_regular_file() && (extension == ".cpp" || extension == ".h")) {
      sources.push_back(it->path().lexically_relative(MORVEK_SOURCE_DIR).generic_string());
    }
  }
  return sources;
}

/// A source without its // comments, which may name what the code does not use.
std::string codeOf(const std::string& source) {
  return std::regex_replace(readFile(sourceFile(source)), std::regex("//[^\n]*"), "");
}

bool includes(const std::string& source, const std::string& header) {
  const fs::path file = sourceFile(source);
  return !fs::exists(file) ? false : readFile(file).find("#include <" + header + ">") != std::string::npos;
}

struct UseCase {
  const char* header;
  const char* names;  //!< a regular expression for what the header declares
};

void PrintTo(const UseCase& c, std::ostream* out) { *out << c.header; }

class IncludeWhatIsUsedTest : public ::testing::TestWithParam<UseCase> {};

TEST_P(IncludeWhatIsUsedTest, EveryFileThatUsesTheHeadersNamesIncludesItOrItsOwnHeaderDoes) {
  const std::regex used(GetParam().names);
  std::vector<std::string> missing;
  for (const char* folder : {"src", "tests", "bench", "tools"}) {
    for (const std::string& source : sourcesUnder(folder)) {
      if (!std::regex_search(codeOf(source), used) || includes(source, GetParam().header)) continue;
      // A .cpp file may rely on its own header, which declares what it defines.
      if (source.ends_with(".cpp") && includes(source.substr(0, source.size() - 4) + ".h", GetParam().header)) continue;
      missing.push_back(source);
    }
  }
  EXPECT_TRUE(missing.empty()) << "use what <" << GetParam().header << "> declares without including it: "
                               << ::testing::PrintToString(missing);
}

const UseCase kUseCases[] = {
    {"algorithm",
     R"(\bstd::(ranges::)?(min|max|minmax|clamp|sort|stable_sort|find|find_if|find_if_not|count|count_if|any_of|all_of|)"
     R"(none_of|fill|fill_n|copy|copy_n|copy_if|transform|remove|remove_if|replace|replace_if|reverse|equal|)"
     R"(lower_bound|upper_bound|max_element|min_element|unique|for_each|mismatch|search|rotate|shuffle|)"
     R"(binary_search|is_sorted|partition|nth_element|generate)\b[^_])"},
    {"numeric", R"(\bstd::(accumulate|iota|gcd|lcm|reduce|inner_product|partial_sum)\b)"},
    {"cstdint", R"(\bstd::u?int(8|16|32|64|max|ptr)_t\b)"},
    {"memory", R"(\bstd::(unique_ptr|shared_ptr|make_unique|make_shared|weak_ptr)\b)"},
    {"stdexcept", R"(\bstd::(runtime_error|logic_error|invalid_argument|out_of_range|length_error|range_error)\b)"},
    {"cstring", R"(\bstd::(memcpy|memmove|memset|memcmp|strlen|strcmp|strncmp|strerror)\b)"},
};

INSTANTIATE_TEST_SUITE_P(Headers, IncludeWhatIsUsedTest, ::testing::ValuesIn(kUseCases),
                         [](const ::testing::TestParamInfo<UseCase>& info) { return info.param.header; });

struct IndirectCase {
  const char* header;  //!< what a library's own header says must not be included directly
  const char* instead;
};

TEST(SourceIncludesTest, NoSourceIncludesAHeaderItsLibrarySaysToReachThroughAnother) {
  const IndirectCase cases[] = {{"alsa/error.h", "alsa/asoundlib.h"}};
  for (const IndirectCase& indirect : cases) {
    for (const char* folder : {"src", "tests", "bench"}) {
      for (const std::string& source : sourcesUnder(folder)) {
        EXPECT_FALSE(includes(source, indirect.header))
            << source << " includes <" << indirect.header << ">; include <" << indirect.instead << ">";
      }
    }
  }
}

/// Every <header> that the programs' sources (not the page's, which Emscripten builds) include.
std::set<std::string> systemHeadersOfThePrograms() {
  std::set<std::string> headers;
  const std::regex include(R"(#include <([^>]+)>)");
  for (const std::string& source : sourcesUnder("src")) {
    if (source.starts_with("src/web/")) continue;
    const std::string code = readFile(sourceFile(source));
    for (std::sregex_iterator it(code.begin(), code.end(), include), end; it != end; ++it) headers.insert((*it)[1]);
  }
  return headers;
}

TEST(SourceIncludesTest, BuildDependsNamesThePackageOfEverySystemHeaderTheProgramsInclude) {
  const std::set<std::string> headers = systemHeadersOfThePrograms();
  ASSERT_GT(headers.size(), 20u);
  std::string patterns;
  for (const std::string& header : headers) {
    std::string pattern = "/usr/include/*";
    pattern += header;
    patterns += ' ';
    patterns += shellQuote(pattern);
  }
  // "libsdl2-dev:amd64: /usr/include/SDL2/SDL.h"; patterns that match nothing are named on
  // standard error, and those headers are then found by none below.
  const test::CommandResult owners = runCommand("dpkg-query --search" + patterns);
  std::map<std::string, std::set<std::string>> packagesOfHeader;
  std::istringstream lines(owners.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t separator = line.find(": /");
    if (separator == std::string::npos) continue;
    const std::string path = line.substr(separator + 2);
    std::set<std::string> packages;
    std::istringstream names(line.substr(0, separator));
    for (std::string name; std::getline(names, name, ',');) {
      name.erase(0, name.find_first_not_of(' '));
      packages.insert(name.substr(0, name.find(':')));
    }
    for (const std::string& header : headers) {
      if (path.ends_with("/" + header)) packagesOfHeader[header].insert(packages.begin(), packages.end());
    }
  }
  // The C and C++ libraries, which build-essential brings.
  const std::regex toolchain(R"(libc6-dev|linux-libc-dev|libstdc\+\+-[0-9]+-dev|libgcc-[0-9]+-dev)");
  const std::set<std::string> declared = buildDepends();
  for (const std::string& header : headers) {
    const std::set<std::string>& packages = packagesOfHeader[header];
    EXPECT_FALSE(packages.empty()) << "no installed package holds <" << header << ">";
    bool named = false;
    for (const std::string& package : packages) named = named || declared.contains(package) || std::regex_match(package, toolchain);
    EXPECT_TRUE(named) << "<" << header << "> comes from " << ::testing::PrintToString(packages)
                       << ", none of which Build-Depends names";
  }
}

}  // namespace
}  // namespace morvek::package
