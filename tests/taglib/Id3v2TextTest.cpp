// ID3v2 text frames in each encoding, as taggers really write them.
#include "taglib/Id3v2Text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvek {
namespace {

using namespace std::string_literals;

struct FieldCase {
  const char* name;
  // The field holds NULs, so the literals need the `s` suffix; a plain C string would end at the
  // first one.
  std::string field;  //!< encoding byte, then the text
  std::string text;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class Id3v2FieldText : public testing::TestWithParam<FieldCase> {};

// The whole field goes in with its encoding byte, as it stands in a frame.
TEST_P(Id3v2FieldText, DecodesToUtf8) { EXPECT_EQ(id3v2FieldText(GetParam().field), GetParam().text); }

// The first byte selects the encoding: 0 Latin-1, 1 UTF-16 with a mark, 2 big-endian UTF-16, 3
// UTF-8. In the little-endian case `=\xd8\0\xde` is the pair D83D DE00, which makes U+1F600.
// Literals are split after some hex escapes because a following letter such as `a` or `c` would be
// read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Encodings, Id3v2FieldText,
    testing::Values(
        FieldCase{"Latin1", "\0caf\xe9"s, "caf\u00e9"},
        FieldCase{"Latin1HoldingUtf8", "\0caf\xc3\xa9"s, "caf\u00e9"},
        FieldCase{"Utf16LittleEndianWithMark", "\1\xff\xfe" "a\0=\xd8\0\xde"s, "a\U0001F600"},
        FieldCase{"Utf16BigEndianWithMark", "\1\xfe\xff\0a\xd8=\xde\0"s, "a\U0001F600"},
        FieldCase{"Utf16WithoutMarkBigEndian", "\1\0h\0i"s, "hi"},
        FieldCase{"Utf16WithoutMarkLittleEndian", "\1h\0i\0"s, "hi"},
        FieldCase{"Utf16LoneSurrogate", "\1\xff\xfe" "a\0\0\xd8" "b\0"s, "a\uFFFDb"},
        FieldCase{"Utf16OddByteLeftOut", "\1\xff\xfe" "a\0b"s, "a"},
        FieldCase{"Utf16BigEndianDeclared", "\2\0O\0k"s, "Ok"},
        FieldCase{"Utf8BadByteKeptForTheCleaner", "\3ab\xff" "cd"s, "ab\xff" "cd"},
        FieldCase{"ListOfValues", "\3One\0Two\0\0"s, "One / Two"},
        FieldCase{"Utf16ListEachWithItsMark", "\1\xff\xfe" "A\0\0\0\xff\xfe" "B\0"s, "A / B"},
        FieldCase{"UnknownEncodingAsLatin1", "\x07z\xe9"s, "z\u00e9"},
        FieldCase{"Empty", ""s, ""}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
