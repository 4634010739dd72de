// Tag text on its way out: valid UTF-8 on one line whatever the tag held, and no longer than the cap.
#include "tracks/TagText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvek {
namespace {

// Both texts are std::string rather than char pointers, so that a case can hold a NUL byte.
struct CleanCase {
  const char* name;
  std::string text;
  std::string cleaned;
};

// GoogleTest calls this when it prints a parameter, so a failure shows the case's name and not its
// raw bytes.
void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.name; }

class TagTextCleaning : public testing::TestWithParam<CleanCase> {};

TEST_P(TagTextCleaning, GivesValidUtf8OnOneLine) {
  const std::string cleaned = cleanTagText(GetParam().text);
  EXPECT_EQ(cleaned, GetParam().cleaned);
  // Also catches a case whose expected text is itself malformed.
  EXPECT_TRUE(isValidUtf8(cleaned));
}

using namespace std::string_literals;
const std::string kReplaced = "\uFFFD";

// Each byte that fits no valid sequence gets its own U+FFFD: the encoded surrogate ED A0 80 gives
// three. NUL and line breaks become one space each, so CR LF leaves two, and the ends are trimmed.
// Literals such as "\xff" "cd" are split because c and d would be read as more hex digits.
INSTANTIATE_TEST_SUITE_P(
    HostileTags, TagTextCleaning,
    testing::Values(CleanCase{"plain", "Caf\u00e9 \u2014 \U0001F600", "Caf\u00e9 \u2014 \U0001F600"},
                    CleanCase{"stray byte", "ab\xff" "cd", "ab" + kReplaced + "cd"},
                    CleanCase{"overlong slash", "a\xc0\xaf" "b", "a" + kReplaced + kReplaced + "b"},
                    CleanCase{"surrogate in UTF-8", "a\xed\xa0\x80" "b", "a" + kReplaced + kReplaced + kReplaced + "b"},
                    CleanCase{"past U+10FFFF", "\xf4\x90\x80\x80", kReplaced + kReplaced + kReplaced + kReplaced},
                    CleanCase{"cut at the end", "x\xe2\x82", "x" + kReplaced + kReplaced},
                    CleanCase{"embedded NUL", "a\0b"s, "a b"},
                    CleanCase{"line breaks", "one\ntwo\r\nthree\u2028four\u0085five",
                              "one two  three four five"},
                    CleanCase{"escape sequence", "\x1b[31mred", "[31mred"},
                    CleanCase{"spaces around", "  \t title \n", "title"},
                    CleanCase{"nothing but controls", "\x01\x02\n", ""}),
    [](const testing::TestParamInfo<CleanCase>& info) {
      std::string name = info.param.name;
      // GoogleTest allows no spaces or signs in these names, so "past U+10FFFF" becomes
      // "past_U_10FFFF". The cast matters because isalnum is undefined for negative values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped: é is C3 A9, and only C3 counts.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

TEST(TagTextLength, TwoHundredThousandCharactersAreCutAtTheCapWithAnEllipsis) {
  std::string text;
  // Mixing two-byte and four-byte characters shows a cap counted in bytes, or a cut inside a
  // character.
  for (int i = 0; i < 200000; ++i) text += i % 2 == 0 ? "\u00e9" : "\U0001F600";
  const std::string cleaned = cleanTagText(text);
  EXPECT_EQ(characters(cleaned), kLongestTagText + 1);
  EXPECT_TRUE(cleaned.ends_with("\u2026"));
  EXPECT_TRUE(isValidUtf8(cleaned));
  // The ellipsis takes 3 bytes in UTF-8. What stands before it must be an unchanged start of the
  // input.
  EXPECT_EQ(cleaned.substr(0, cleaned.size() - 3), text.substr(0, cleaned.size() - 3));
}

TEST(TagTextLength, TextAtTheCapIsKeptWhole) {
  const std::string text(kLongestTagText, 'a');
  EXPECT_EQ(cleanTagText(text), text);
  EXPECT_EQ(cleanTagText(text + "b"), text + "\u2026");
}

TEST(TagTextLength, SpacesBeforeTheCutAreNotKept) {
  // A cut at the cap would keep one of the two spaces, so the result is a character shorter before
  // its ellipsis.
  const std::string text = std::string(kLongestTagText - 1, 'a') + "  tail";
  EXPECT_EQ(cleanTagText(text), std::string(kLongestTagText - 1, 'a') + "\u2026");
}

TEST(TagTextUtf16, PairsJoinAndLoneSurrogatesAreReplaced) {
  // The pair d83d de00 joins to 0x10000 + (0x3d << 10) + 0x200 = 0x1F600. The high surrogate
  // before b is replaced without swallowing the b.
  const std::vector<char16_t> units{u'a', 0xd83d, 0xde00, 0xd800, u'b', 0xdc00};
  EXPECT_EQ(utf8FromUtf16(units), "a\U0001F600\uFFFDb\uFFFD");
}

TEST(TagTextLatin1, EveryByteIsItsOwnCharacter) {
  EXPECT_EQ(utf8FromLatin1("caf\xe9 \xa9\xff"), "caf\u00e9 \u00a9\u00ff");
}

}  // namespace
}  // namespace morvek
