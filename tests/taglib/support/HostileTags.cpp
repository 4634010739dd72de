/// @file HostileTags.cpp
/// @brief The bytes of ID3v2 tags and the hostile titles.
#include "HostileTags.h"

#include <cstdint>

#include "tracks/TagText.h"

namespace morvek::test {

namespace {

using namespace std::string_literals;

// Writes the highest byte first and drops whatever does not fit: with three bytes, the value must
// stay below 2^24.
std::string bigEndian(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xff);
  return out;
}

// Puts seven bits in each byte and leaves the top bit clear, so 200 becomes 00 00 01 48. Sizes
// from 2^28 up would lose their high bits.
std::string syncsafe(std::uint32_t value) {
  std::string out;
  for (int i = 3; i >= 0; --i) out += static_cast<char>(value >> (7 * i) & 0x7f);
  return out;
}

// The field must begin with its encoding byte: \3 for UTF-8, \1 for UTF-16 with a byte-order mark.
std::string titleTag(const std::string& field) { return id3v2Tag(4, id3v2Frame(4, "TIT2", field)); }

}  // namespace

std::string id3v2Frame(int version, const std::string& id, const std::string& data) {
  const auto size = static_cast<std::uint32_t>(data.size());
  // Version 2 frames have no flag bytes, so their header is six bytes long instead of ten.
  if (version == 2) return id + bigEndian(size, 3) + data;
  // The s suffix keeps both zero flag bytes; as a plain literal they would end the text at once
  // and add nothing.
  return id + (version == 4 ? syncsafe(size) : bigEndian(size, 4)) + "\0\0"s + data;
}

std::string id3v2Tag(int version, const std::string& frames) {
  return "ID3"s + static_cast<char>(version) + "\0\0"s + syncsafe(static_cast<std::uint32_t>(frames.size())) + frames;
}

std::vector<HostileTitle> hostileTitles() {
  const std::string replaced = "\uFFFD";
  std::string huge = "\3";
  std::string cut;
  // Each turn adds one two-byte letter: 400,000 bytes of text behind the encoding byte.
  for (int i = 0; i < 200000; ++i) huge += "\xc3\xa9";
  // The cap counts characters here, not bytes, and the ellipsis in the table comes on top of it.
  for (std::size_t i = 0; i < kLongestTagText; ++i) cut += "\u00e9";
  // Each byte that cannot be decoded gives one replacement character: C0 AF gives two, ED A0 80
  // three. UTF-16 text without a mark is expected to read as big-endian. The pair is stored low
  // byte first, D83D then DE00, which makes U+1F600. Literals holding NUL bytes need the s suffix,
  // or they would end at the first one.
  return {
      {"InvalidUtf8", titleTag("\3ab\xff\xfe" "cd"), "ab" + replaced + replaced + "cd"},
      {"Overlong", titleTag("\3a\xc0\xaf" "b"), "a" + replaced + replaced + "b"},
      {"SurrogateInUtf8", titleTag("\3a\xed\xa0\x80" "b"), "a" + replaced + replaced + replaced + "b"},
      {"EmbeddedNul", titleTag("\3One\0Two"s), "One / Two"},
      {"Utf16WithoutMark", titleTag("\1\0N\0o\0 \0m\0a\0r\0k"s), "No mark"},
      {"Utf16LoneSurrogate", titleTag("\1\xff\xfe" "a\0\0\xd8" "b\0"s), "a" + replaced + "b"},
      {"Utf16SurrogatePair", titleTag("\1\xff\xfe" "a\0=\xd8\0\xde"s), "a\U0001F600"},
      {"TwoHundredThousandCharacters", titleTag(huge), cut + "\u2026"},
  };
}

}  // namespace morvek::test
