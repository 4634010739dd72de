// What a distribution's compiler flags reach: every object of the programs is compiled with
// them, the embedded picture's too, so that a hardening such as -fcf-protection (which dpkg adds
// from Debian 13 on) marks the whole program and no object of ours drops the mark.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>

#include "PackageFiles.h"
#include "Shell.h"

namespace morvek::package {
namespace {

using test::runCommand;
using test::shellQuote;

TEST(BuildFlagsTest, EveryObjectOfThePictureRoomsCarriesTheControlFlowMarkTheFlagsAskFor) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "IBT and SHSTK are x86-64's";
#endif
  const test::TempDir build;
  const std::string flags = "-O2 -fcf-protection";
  const test::CommandResult configure =
      runCommand(shellQuote(MORVEK_CMAKE) + " -S " + shellQuote(MORVEK_SOURCE_DIR) + " -B " + shellQuote(build.path()) +
                 " -DMORVEK_CORE_ONLY=ON -DMORVEK_TESTS=none -DMORVEK_BENCHMARKS=OFF" + " -DCMAKE_C_FLAGS=" +
                 shellQuote(flags) + " -DCMAKE_CXX_FLAGS=" + shellQuote(flags));
  ASSERT_EQ(configure.exitCode, 0) << configure.output << configure.errors;
  const test::CommandResult compile = runCommand(shellQuote(MORVEK_CMAKE) + " --build " + shellQuote(build.path()) +
                                                 " --target morvek_picture morvek_embedded_picture -j 2");
  ASSERT_EQ(compile.exitCode, 0) << compile.output << compile.errors;
  for (const char* archive : {"src/picture/libmorvek_picture.a", "src/picture/libmorvek_embedded_picture.a"}) {
    const test::CommandResult notes = runCommand("readelf --notes " + shellQuote((build / archive).string()));
    ASSERT_EQ(notes.exitCode, 0) << notes.errors;
    // readelf starts each member with "File: archive(member.o)".
    const std::regex member(R"(File: [^\n]*\(([^)\n]+)\)\n)");
    std::sregex_iterator it(notes.output.begin(), notes.output.end(), member);
    const std::sregex_iterator end;
    int members = 0;
    for (; it != end; ++it) {
      ++members;
      const auto next = std::next(it);
      const std::size_t from = it->position() + it->length();
      const std::size_t to = next == end ? notes.output.size() : static_cast<std::size_t>(next->position());
      EXPECT_NE(notes.output.substr(from, to - from).find("x86 feature: IBT, SHSTK"), std::string::npos)
          << archive << ": " << (*it)[1] << " carries no IBT and SHSTK mark";
    }
    EXPECT_GE(members, 2) << archive << ":\n" << notes.output;
  }
}

}  // namespace
}  // namespace morvek::package
