// Vorbis comment blocks read from their own bytes, hostile lengths included.
#include "taglib/VorbisComment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvek {
namespace {

using namespace std::string_literals;

// Takes the value apart from its lowest byte upwards, so 6 becomes 06 00 00 00, the order in which
// Vorbis comments store their 32-bit lengths.
std::string littleEndian(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
  return out;
}

// Writes the vendor text, the number of fields, then the fields, each text behind its own length.
// Lengths count bytes, not characters, so a field may hold bytes that are not UTF-8.
std::string commentBlock(const std::vector<std::string>& fields) {
  // The 6 is the length of "vendor"; the two must change together, or the field count is read from
  // the wrong place.
  std::string block = littleEndian(6) + "vendor" + littleEndian(static_cast<std::uint32_t>(fields.size()));
  for (const std::string& field : fields) block += littleEndian(static_cast<std::uint32_t>(field.size())) + field;
  return block;
}

// The empty "ALBUM=" adds neither text nor a separator: the album is "Record", not " / Record".
TEST(VorbisComment, FindsTheNamesInAnyCaseAndJoinsRepeatedOnes) {
  const std::optional<TrackTags> tags =
      vorbisCommentTags(commentBlock({"title=One", "Artist=Band", "TITLE=Two", "ALBUM=", "album=Record", "DATE=2024"}));
  ASSERT_TRUE(tags.has_value());
  EXPECT_EQ(tags->title, "One / Two");
  EXPECT_EQ(tags->artist, "Band");
  EXPECT_EQ(tags->album, "Record");
}

TEST(VorbisComment, KeepsTheBytesOfAValueThatIsNotUtf8ForTheCleaner) {
  // The literal is split because a hex escape takes every hex digit after it, and "c" and "d" are
  // hex digits.
  const std::optional<TrackTags> tags = vorbisCommentTags(commentBlock({"TITLE=ab\xff" "cd", "no equals sign"}));
  ASSERT_TRUE(tags.has_value());
  EXPECT_EQ(tags->title, "ab\xff" "cd");
}

TEST(VorbisComment, ABlockCutShortOrClaimingMoreThanItHoldsGivesNothing) {
  const std::string whole = commentBlock({"TITLE=x"});
  // The whole block is 4 + 6 + 4 + 4 + 7 = 25 bytes, so sizes 0 to 24 each break off inside a
  // length or inside the text it promises.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(vorbisCommentTags(whole.substr(0, size)).has_value()) << size;
  }
  EXPECT_FALSE(vorbisCommentTags(littleEndian(0xffffffffu) + "v").has_value());
  // The empty vendor and the count of one are in order, so it is the field's own length that must
  // be refused.
  EXPECT_FALSE(vorbisCommentTags(littleEndian(0) + littleEndian(1) + littleEndian(0xfffffff0u) + "TITLE=x").has_value());
}

}  // namespace
}  // namespace morvek
