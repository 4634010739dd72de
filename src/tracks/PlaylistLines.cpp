/// @file PlaylistLines.cpp
/// @brief Line framing and encodings for text playlists; utf8proc tells valid UTF-8.
#include "tracks/PlaylistLines.h"

#include <utf8proc.h>

#include "tracks/PlaylistEntry.h"

namespace morvek {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// The bytes of a UTF-8 character that starts with `lead`; 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

/// Windows-1252's characters for 0x80 to 0x9F, where Latin-1 has control codes that no name
/// holds: the players that write Latin-1 on Windows write these (’ … – €). 0 where it has none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

bool isCharacter(const unsigned char* bytes, std::size_t length) {
  utf8proc_int32_t codePoint = 0;
  return utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(length), &codePoint) ==
         static_cast<utf8proc_ssize_t>(length);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

char32_t windows1252CodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) return kWindows1252High[byte - 0x80];
  return byte;
}

bool isUtf8(std::string_view text) {
  Utf8Check check;
  check.read(text);
  return check.valid();
}

bool equalsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(left[i]) != fold(right[i])) return false;
  }
  return true;
}

std::string_view trimmedText(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

void Utf8Check::read(std::string_view bytes) {
  // A character cut by the last piece is completed a byte at a time.
  while (valid_ && !pending_.empty() && !bytes.empty()) {
    pending_ += bytes.front();
    bytes.remove_prefix(1);
    if (pending_.size() == sequenceLength(static_cast<unsigned char>(pending_.front()))) {
      valid_ = isCharacter(reinterpret_cast<const unsigned char*>(pending_.data()), pending_.size());
      pending_.clear();
    }
  }
  if (!valid_ || !pending_.empty()) return;
  const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (data[at] < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = sequenceLength(data[at]);
    if (length == 0) {
      valid_ = false;
      return;
    }
    if (at + length > bytes.size()) {
      pending_.assign(bytes.substr(at));
      return;
    }
    if (!isCharacter(data + at, length)) {
      valid_ = false;
      return;
    }
    at += length;
  }
}

void PlaylistLines::read(std::string_view bytes) {
  // A byte-order mark is taken off only at the very start, even when the pieces cut it.
  while (atStart_ && !bytes.empty()) {
    if (bytes.front() != kByteOrderMark[bomMatched_]) {
      atStart_ = false;
      append(kByteOrderMark.substr(0, bomMatched_));
      break;
    }
    bytes.remove_prefix(1);
    if (++bomMatched_ == kByteOrderMark.size()) atStart_ = false;
  }
  while (!bytes.empty()) {
    if (afterCr_ && bytes.front() == '\n') bytes.remove_prefix(1);  // the LF of a CR LF
    afterCr_ = false;
    // A plain loop: find_first_of looks each byte up in the set with a call of its own.
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    if (end == bytes.size()) end = std::string_view::npos;
    append(bytes.substr(0, end));
    if (end == std::string_view::npos) return;
    afterCr_ = bytes[end] == '\r';
    endLine();
    bytes.remove_prefix(end + 1);
  }
}

void PlaylistLines::finish() {
  if (atStart_) append(kByteOrderMark.substr(0, bomMatched_));
  atStart_ = false;
  if (!line_.empty() || tooLong_) endLine();
}

void PlaylistLines::append(std::string_view bytes) {
  if (tooLong_) return;
  line_.append(bytes);
  if (line_.size() > kLongestPlaylistEntry) {
    const std::string_view start = trimmedText(line_);
    firstByte_ = start.empty() ? '\0' : start.front();
    tooLong_ = true;
    line_.clear();
    line_.shrink_to_fit();
  }
}

void PlaylistLines::endLine() {
  if (tooLong_) {
    const char first[1] = {firstByte_};
    sink_(std::string_view(first, firstByte_ == '\0' ? 0 : 1), number_, true);
  } else if (encoding_ == TextEncoding::Utf8OrWindows1252 && !isUtf8(line_)) {
    std::string decoded;
    decoded.reserve(line_.size() * 2);
    for (const char c : line_) {
      utf8proc_uint8_t character[4];
      const utf8proc_ssize_t length =
          utf8proc_encode_char(static_cast<utf8proc_int32_t>(windows1252CodePoint(static_cast<unsigned char>(c))), character);
      decoded.append(reinterpret_cast<const char*>(character), static_cast<std::size_t>(length));
    }
    sink_(trimmedText(decoded), number_, false);
  } else {
    sink_(trimmedText(line_), number_, false);
  }
  line_.clear();
  tooLong_ = false;
  ++number_;
}

}  // namespace morvek
