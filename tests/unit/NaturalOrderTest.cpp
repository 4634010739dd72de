// Natural order of names, as a file manager shows a folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracks/NaturalOrder.h"

namespace morvek {
namespace {

using ::testing::ElementsAre;

TEST(NaturalOrder, NumbersCompareByValueLettersIgnoringCase) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Runs of digits compare as numbers, so track9 comes before track10 although '9' sorts after
  // '1'. The two longest are too large for a 64-bit integer and must still compare correctly.
  for (const Case& c : {Case{"2 x", "10 y"}, Case{"track9.ogg", "track10.ogg"}, Case{"a.mp3", "B.mp3"},
                        Case{"b", "C"}, Case{"01 b", "2 a"}, Case{"disc 1/10", "disc 2/1"}, Case{"x", "x1"},
                        Case{"", "a"}, Case{"99999999999999999999999", "100000000000000000000000"},
                        Case{"a 1", "a1"}, Case{"file", "file.mp3"}}) {
    EXPECT_TRUE(naturalLess(c.before, c.after)) << c.before << " < " << c.after;
    // Checked both ways round, since an order that answers true twice would break a sort.
    EXPECT_FALSE(naturalLess(c.after, c.before)) << c.after << " < " << c.before;
  }
}

TEST(NaturalOrder, NamesEqualButForCaseOrZerosStillHaveAnOrder) {
  for (const auto& [a, b] : {std::pair{"A", "a"}, std::pair{"01", "1"}, std::pair{"Track 1", "track 01"}}) {
    // Exactly one direction may be true, so such names sort the same way whatever order they came
    // in.
    EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << a << " / " << b;
  }
  EXPECT_FALSE(naturalLess("same", "same"));
}

TEST(NaturalOrder, SortsAnAlbumAsAFileManagerShowsIt) {
  std::vector<std::string> names = {"10 Ten.mp3", "1 One.mp3", "2 two.mp3", "Bonus.mp3", "20 Twenty.mp3", "3 Three.mp3"};
  sortNaturally(names);
  // Plain text order would put 10 before 2.
  EXPECT_THAT(names, ElementsAre("1 One.mp3", "2 two.mp3", "3 Three.mp3", "10 Ten.mp3", "20 Twenty.mp3", "Bonus.mp3"));
}

}  // namespace
}  // namespace morvek
