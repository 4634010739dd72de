/// @file VorbisComment.cpp
/// @brief A Vorbis comment block walked field by field, every length checked against what is left.
#include "taglib/VorbisComment.h"

#include <cstdint>
#include <string>

namespace morvek {

namespace {

/// Reads a little-endian 32-bit length from the front of `bytes`; nullopt when fewer than 4 are left.
std::optional<std::uint32_t> takeLength(std::string_view& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  std::uint32_t value = 0;
  // The lowest byte comes first, so the loop starts from the last: 05 01 00 00 gives 0x105, or
  // 261.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
  bytes.remove_prefix(4);
  return value;
}

// Only `name` is folded, and only its ASCII letters, so `wanted` must be given in upper case.
bool sameNameIgnoringCase(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != wanted[i]) return false;
  }
  return true;
}

// An empty value returns before the separator is added, so "A", "" and "B" give "A / B".
void addValue(std::string& field, std::string_view value) {
  if (value.empty()) return;
  if (!field.empty()) field += " / ";
  field += value;
}

}  // namespace

std::optional<TrackTags> vorbisCommentTags(std::string_view block) {
  const std::optional<std::uint32_t> vendor = takeLength(block);
  // takeLength has already dropped its four bytes, so the size here is what follows the length;
  // remove_prefix needs this bound.
  if (!vendor || *vendor > block.size()) return std::nullopt;
  block.remove_prefix(*vendor);
  const std::optional<std::uint32_t> count = takeLength(block);
  if (!count) return std::nullopt;
  TrackTags tags;
  // A count higher than the fields present ends in nullopt, and the values gathered so far are
  // dropped.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::uint32_t> length = takeLength(block);
    if (!length || *length > block.size()) return std::nullopt;
    const std::string_view field = block.substr(0, *length);
    // Moved on before the field is examined, so that the `continue` below still leaves `block` at
    // the next length.
    block.remove_prefix(*length);
    // The first '=' splits the field: "TITLE=a=b" has the value "a=b".
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    if (sameNameIgnoringCase(name, "TITLE")) addValue(tags.title, value);
    if (sameNameIgnoringCase(name, "ARTIST")) addValue(tags.artist, value);
    if (sameNameIgnoringCase(name, "ALBUM")) addValue(tags.album, value);
  }
  return tags;
}

}  // namespace morvek
