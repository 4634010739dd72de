/// @file TagText.h
/// @brief Text from a track's tags made fit to leave the program: valid UTF-8 on one line, no longer than kLongestTagText.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace morvek {

/// The most characters (code points) a tag's text keeps: a title longer than this is no title
/// anyone reads, and the bus, the terminal and a video's chapters all take this much.
constexpr std::size_t kLongestTagText = 1000;

/// `text` as it may leave the program (the bus, standard output, a chapters file): each byte that
/// starts no valid UTF-8 character (a stray or overlong byte, a surrogate, past U+10FFFF) becomes
/// U+FFFD, each control character, NUL and the Unicode line breaks included, a space; spaces at
/// both ends are dropped; and past kLongestTagText characters it is cut at a character and ends in "…".
std::string cleanTagText(std::string_view text);

/// UTF-16 code units as UTF-8; a surrogate without its pair becomes U+FFFD. Not cleaned.
std::string utf8FromUtf16(std::span<const char16_t> units);

/// Latin-1 bytes as UTF-8. Not cleaned.
std::string utf8FromLatin1(std::string_view bytes);

/// Whether `bytes` is valid UTF-8 throughout.
bool isValidUtf8(std::string_view bytes);

}  // namespace morvek
