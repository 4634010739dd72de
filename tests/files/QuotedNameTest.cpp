// File names in messages: ordinary ones as they stand, the rest as coreutils quotes them.
#include <gtest/gtest.h>

#include <string>

#include "files/QuotedName.h"

namespace morvek {
namespace {

struct NameCase {
  std::string name;
  std::string shown;
};

TEST(QuotedName, LeavesNamesThatPrintAsTheyAre) {
  for (const std::string name : {"noise004_040930_.mp3", "a b.mp3", "it's.ogg", "caf\xc3\xa9.flac",
                                 "\xe6\x97\xa5\xe6\x9c\xac.wav", "\xf0\x9f\x8e\xb5.mp3", "", "/music/x.wav"}) {
    EXPECT_EQ(quotedName(name), name);
  }
}

// Every expected form is what `ls --quoting-style=shell-escape` prints in a UTF-8 locale.
TEST(QuotedName, QuotesControlsAndBytesThatAreNotUtf8AsCoreutilsDoes) {
  const NameCase cases[] = {
      {"no\nsuch.mp3", "'no'$'\\n''such.mp3'"},
      {"\nb", "''$'\\n''b'"},
      {"a\tb", "'a'$'\\t''b'"},
      {"ab\x01", "'ab'$'\\001'"},
      {"\a\b\f\r\v", "''$'\\a\\b\\f\\r\\v'"},
      {"\x1b", "''$'\\033'"},
      {"\x7f", "''$'\\177'"},
      {"x\xffy", "'x'$'\\377''y'"},
      {"a\xc3", "'a'$'\\303'"},                           // a character cut short
      {"\xc0\xaf", "''$'\\300\\257'"},                    // overlong
      {"\xed\xa0\x80", "''$'\\355\\240\\200'"},           // a surrogate
      {"\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},  // beyond U+10FFFF
      {"\xc2\x85z", "''$'\\302\\205''z'"},                // C1 control NEL
      {"\xe2\x80\xa8", "''$'\\342\\200\\250'"},           // line separator
      {"caf\xc3\xa9\n", "'caf\xc3\xa9'$'\\n'"},           // what prints stays, even when quoted
      {"it's\n", "'it'\\''s'$'\\n'"},                     // coreutils opens this one with a further ''
  };
  for (const NameCase& c : cases) EXPECT_EQ(quotedName(c.name), c.shown) << c.shown;
}

TEST(QuotedName, QuotedNamesStayOnOneLine) {
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::string shown = quotedName(everyByte);
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  EXPECT_EQ(shown.find('\r'), std::string::npos);
  for (const char c : shown) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the escapes are plain ASCII";
}

}  // namespace
}  // namespace morvek
