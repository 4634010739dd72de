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
  // The first difference decides: "01 b" precedes "2 a" because 1 is below 2, whatever the letters
  // after it. The two long numbers exceed a 64-bit integer, so they cannot be compared by
  // converting them to one.
  for (const Case& c : {Case{"2 x", "10 y"}, Case{"track9.ogg", "track10.ogg"}, Case{"a.mp3", "B.mp3"},
                        Case{"b", "C"}, Case{"01 b", "2 a"}, Case{"disc 1/10", "disc 2/1"}, Case{"x", "x1"},
                        Case{"", "a"}, Case{"99999999999999999999999", "100000000000000000000000"},
                        Case{"a 1", "a1"}, Case{"file", "file.mp3"}}) {
    EXPECT_TRUE(naturalLess(c.before, c.after)) << c.before << " < " << c.after;
    // Asking the other way round as well catches a comparison that says yes to both orders.
    EXPECT_FALSE(naturalLess(c.after, c.before)) << c.after << " < " << c.before;
  }
}

// Such a tie must be broken, or the sorted result would depend on the input's order. The test asks
// that exactly one of the two comes first, not which.
TEST(NaturalOrder, NamesEqualButForCaseOrZerosStillHaveAnOrder) {
  for (const auto& [a, b] : {std::pair{"A", "a"}, std::pair{"01", "1"}, std::pair{"Track 1", "track 01"}}) {
    EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << a << " / " << b;
  }
  // Sorting needs a strict order, in which no name comes before itself.
  EXPECT_FALSE(naturalLess("same", "same"));
}

// The same rule runs in the page, where GLib is not there to hold it to (tests/tracks does).
TEST(NaturalOrder, LettersFirstThenAccentsThenCaseThenPunctuation) {
  struct Case {
    const char* before;
    const char* after;
  };
  // Each level counts only when the ones before it are equal. "émile" precedes "Emile z" because
  // the extra letter outweighs accent and case, and "Emile" precedes "émile" because accent
  // outweighs case. Punctuation is first passed over, so "intro" precedes "(live) outro" by i
  // before l, yet "_intro" precedes "intro" once the letters tie. Full-width digits count as
  // numbers, which puts x9 before x10, and a byte that is not UTF-8 sorts after the letter é.
  for (const Case& c : {Case{"\u00c9mile", "Erik"}, Case{"apple", "zebra"}, Case{"\u00c5ngstr\u00f6m", "apple"},
                        Case{"\u00d8re", "Oslo"}, Case{"emile", "\u00e9mile"}, Case{"\u00e9mile", "Emile z"},
                        Case{"emile", "Emile"}, Case{"Emile", "\u00e9mile"}, Case{"song", "song (10)"},
                        Case{"song.mp3", "song (10).mp3"}, Case{"(live) outro", "lx"}, Case{"intro", "(live) outro"},
                        Case{"#hash", "hash"}, Case{"_intro", "intro"}, Case{"ab", "abc"}, Case{"a b", "ab"},
                        Case{"Stra\u00dfe", "strasse z"}, Case{"\u00e6", "\u00de"}, Case{"zz", "\u00fe"},
                        Case{"\u0141\u00f3d\u017a", "lof"}, Case{"x9", "x\uff11\uff10"},
                        Case{"\u03b1\u03b2", "\u0391\u03b3"}, Case{"\u00e9", "\xff"}}) {
    EXPECT_TRUE(naturalLess(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(naturalLess(c.after, c.before)) << c.after << " < " << c.before;
  }
}

// One spelling holds é as a single character, the other as e with a combining accent. Both must
// fall on the same side of every neighbour.
TEST(NaturalOrder, ComposedAndDecomposedFormsSortTogetherButStayApart) {
  const std::string composed = "\u00e9t\u00e9";
  const std::string decomposed = "e\u0301te\u0301";
  for (const char* other : {"ete", "etf", "\u00e9tf", "Et\u00e9"}) {
    EXPECT_EQ(naturalLess(composed, other), naturalLess(decomposed, other)) << other;
  }
  // The two spellings are different file names, so they still need a fixed order between
  // themselves.
  EXPECT_NE(naturalLess(composed, decomposed), naturalLess(decomposed, composed));
}

// Sorting by characters alone would put "10 Ten.mp3" before "2 two.mp3"; numbers as a whole still
// come before letters.
TEST(NaturalOrder, SortsAnAlbumAsAFileManagerShowsIt) {
  std::vector<std::string> names = {"10 Ten.mp3", "1 One.mp3", "2 two.mp3", "Bonus.mp3", "20 Twenty.mp3", "3 Three.mp3"};
  sortNaturally(names);
  EXPECT_THAT(names, ElementsAre("1 One.mp3", "2 two.mp3", "3 Three.mp3", "10 Ten.mp3", "20 Twenty.mp3", "Bonus.mp3"));
}

}  // namespace
}  // namespace morvek
