/// @file Id3v2Text.cpp
/// @brief ID3v2's four text encodings decoded by hand: TagLib drops a whole frame at one bad byte, or at a UTF-16 text without a byte-order mark.
#include "taglib/Id3v2Text.h"

#include <cstdint>
#include <vector>

#include "tracks/TagText.h"

namespace morvek {

namespace {

enum class Encoding : std::uint8_t { Latin1 = 0, Utf16 = 1, Utf16BigEndian = 2, Utf8 = 3 };

/// The values between NULs, the empty ones left out, joined as one line.
std::string joinedValues(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) {
    if (value.empty()) continue;
    if (!out.empty()) out += " / ";
    out += value;
  }
  return out;
}

std::string byteText(std::string_view bytes, bool latin1) {
  std::vector<std::string> values;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string_view::npos; start = end + 1) {
    values.emplace_back(bytes.substr(start, end - start));
  }
  values.emplace_back(bytes.substr(start));
  if (latin1) {
    for (std::string& value : values) {
      if (!isValidUtf8(value)) value = utf8FromLatin1(value);
    }
  }
  return joinedValues(values);
}

/// Big-endian unless told or shown otherwise: text that is mostly ASCII has its zero bytes
/// first in big-endian order and second in little-endian.
bool looksLittleEndian(std::string_view bytes) {
  std::size_t zeroFirst = 0;
  std::size_t zeroSecond = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    zeroFirst += bytes[i] == '\0';
    zeroSecond += bytes[i + 1] == '\0';
  }
  return zeroSecond > zeroFirst;
}

std::string utf16Text(std::string_view bytes, bool bigEndian, bool markAllowed) {
  if (markAllowed && bytes.size() >= 2) {
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    const auto second = static_cast<std::uint8_t>(bytes[1]);
    if ((first == 0xff && second == 0xfe) || (first == 0xfe && second == 0xff)) {
      bigEndian = first == 0xfe;
      bytes.remove_prefix(2);
    }
  }
  std::vector<std::string> values;
  std::vector<char16_t> units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto high = static_cast<std::uint8_t>(bytes[bigEndian ? i : i + 1]);
    const auto low = static_cast<std::uint8_t>(bytes[bigEndian ? i + 1 : i]);
    const auto unit = static_cast<char16_t>(high << 8 | low);
    if (unit == 0) {
      values.push_back(utf8FromUtf16(units));
      units.clear();
    } else if (unit != 0xfeff || !units.empty()) {
      units.push_back(unit);  // a mark at a later value's start marks it, and is not text
    }
  }
  values.push_back(utf8FromUtf16(units));
  return joinedValues(values);
}

}  // namespace

std::string id3v2FieldText(std::string_view field) {
  if (field.empty()) return {};
  const auto encoding = static_cast<Encoding>(field[0]);
  const std::string_view text = field.substr(1);
  switch (encoding) {
    case Encoding::Utf16: return utf16Text(text, !looksLittleEndian(text), true);
    case Encoding::Utf16BigEndian: return utf16Text(text, true, true);
    case Encoding::Utf8: return byteText(text, false);
    case Encoding::Latin1: break;
  }
  // An encoding byte past the four is a tagger's error: the text is read as Latin-1 reads it.
  return byteText(text, true);
}

}  // namespace morvek
