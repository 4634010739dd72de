/// @file Id3v2Text.h
/// @brief The text of an ID3v2 text frame (its encoding byte and the bytes after it) as UTF-8, whatever the tagger wrote.
#pragma once

#include <string>
#include <string_view>

namespace morvek {

/// `field` is a text frame's data: one byte naming the encoding, then the text. 0 is Latin-1,
/// read as UTF-8 when it is valid UTF-8, since many taggers write that; 1 is UTF-16 after a
/// byte-order mark, and without one in the order its zero bytes show; 2 is UTF-16BE; 3 is UTF-8,
/// its bad bytes left for cleanTagText to replace. A NUL separates the values of ID3v2.4's
/// lists: the values that are not empty are joined by " / ". The result is not yet cleaned.
std::string id3v2FieldText(std::string_view field);

}  // namespace morvek
