/// @file TagText.cpp
/// @brief The cleaning of tag text over utf8proc's decoder, and the two older encodings tags come in.
#include "tracks/TagText.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <utf8proc.h>

namespace morvek {

namespace {

constexpr utf8proc_int32_t kReplacement = 0xfffd;
constexpr std::string_view kEllipsis = "\u2026";

void appendPoint(std::string& out, utf8proc_int32_t point) {
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t length = utf8proc_encode_char(point, encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

/// The C0 and C1 controls, DEL and the two Unicode line breaks: each would end or garble a line.
bool breaksLine(utf8proc_int32_t point) {
  return point < 0x20 || (point >= 0x7f && point <= 0x9f) || point == 0x2028 || point == 0x2029;
}

/// The next character of `text` from `at` and its length in bytes; a byte that starts no valid
/// character is U+FFFD of length 1, so that what follows it is read as it stands.
std::pair<utf8proc_int32_t, std::size_t> nextPoint(std::string_view text, std::size_t at) {
  utf8proc_int32_t point = 0;
  // utf8proc refuses overlong forms, surrogates and points past U+10FFFF.
  const utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                                   static_cast<utf8proc_ssize_t>(text.size() - at), &point);
  if (length <= 0) return {kReplacement, 1};
  return {point, static_cast<std::size_t>(length)};
}

}  // namespace

std::string cleanTagText(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), 4 * kLongestTagText + kEllipsis.size()));
  std::size_t characters = 0;
  std::size_t kept = 0;  //!< bytes of `out` up to its last character that is not a space
  for (std::size_t at = 0; at < text.size();) {
    auto [point, length] = nextPoint(text, at);
    at += length;
    if (breaksLine(point)) point = ' ';
    if (point == ' ' && characters == 0) continue;
    if (characters == kLongestTagText) {
      out.resize(kept);
      out += kEllipsis;
      return out;
    }
    appendPoint(out, point);
    ++characters;
    if (point != ' ') kept = out.size();
  }
  out.resize(kept);
  return out;
}

std::string utf8FromUtf16(std::span<const char16_t> units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    utf8proc_int32_t point = unit;
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
      point = 0x10000 + ((unit - 0xd800) << 10) + (units[++i] - 0xdc00);
    } else if (unit >= 0xd800 && unit <= 0xdfff) {
      point = kReplacement;
    }
    appendPoint(out, point);
  }
  return out;
}

std::string utf8FromLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) appendPoint(out, static_cast<std::uint8_t>(byte));
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    utf8proc_int32_t point = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data() + at),
                                                     static_cast<utf8proc_ssize_t>(bytes.size() - at), &point);
    if (length <= 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace morvek
