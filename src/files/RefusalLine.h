/// @file RefusalLine.h
/// @brief The one wording of a music file left out, for the show, the capture and the page alike.
#pragma once

#include <string>
#include <string_view>

namespace morvek {

/// "cannot play 'a b.ogg' (line 3 of list.m3u): it is empty": the file's name quoted as the
/// shell would, where a playlist named it (empty for a file no playlist named), and why.
std::string cannotPlayLine(const std::string& file, std::string_view placeInList, std::string_view reason);

}  // namespace morvek
