/// @file QuotedName.cpp
/// @brief Which bytes of a name a terminal would not show as they are, and the shell's escapes for them.
#include "files/QuotedName.h"

#include <cstdint>

namespace morvek {

namespace {

/// How many bytes from `at` make one printable UTF-8 character; 0 when the byte there
/// starts no such character (a control, a stray or overlong byte, a surrogate, past U+10FFFF).
std::size_t printableLength(std::string_view name, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(name[at]);
  if (lead < 0x20 || lead == 0x7f) return 0;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t point = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, point = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > name.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(name[at + i]);
    if ((next & 0xc0) != 0x80) return 0;
    point = point << 6 | (next & 0x3f);
  }
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  // The C1 controls and the two Unicode line breaks end a line as surely as a newline does.
  const bool control = point <= 0x9f || point == 0x2028 || point == 0x2029;
  if (overlong || surrogate || point > 0x10ffff || control) return 0;
  return length;
}

/// The escape inside $'...' for one byte: a letter where the shell has one, else three octal digits.
void appendEscape(std::string& out, std::uint8_t byte) {
  constexpr std::string_view kLetters = "abtnvfr";  // \a is 7, \r is 13
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string quotedName(std::string_view name) {
  bool ordinary = true;
  for (std::size_t at = 0; at < name.size() && ordinary;) {
    const std::size_t length = printableLength(name, at);
    ordinary = length > 0;
    at += length;
  }
  if (ordinary) return std::string(name);

  // Printable runs go inside '...', with ' itself as '\''; each run of the rest as '$'...'' .
  std::string out = "'";
  bool escaping = false;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = printableLength(name, at);
    if (length == 0) {
      if (!escaping) out += "'$'";
      escaping = true;
      appendEscape(out, static_cast<std::uint8_t>(name[at]));
      ++at;
      continue;
    }
    if (escaping) out += "''";
    escaping = false;
    if (name[at] == '\'') {
      out += "'\\''";
    } else {
      out.append(name.substr(at, length));
    }
    at += length;
  }
  out += '\'';
  return out;
}

}  // namespace morvek
