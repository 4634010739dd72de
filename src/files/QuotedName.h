/// @file QuotedName.h
/// @brief A file name as a one-line message may show it: quoted as coreutils quotes it when it holds
/// control characters or bytes that are not UTF-8, as it stands otherwise.
#pragma once

#include <string>
#include <string_view>

namespace morvek {

/// `name` itself when every character of it is valid UTF-8 that prints; otherwise the shell's
/// own form of it, as `ls --quoting-style=shell-escape` writes it: 'no'$'\n''such.mp3'. The
/// result is always one line of valid UTF-8, and a shell reads it back as the same bytes.
std::string quotedName(std::string_view name);

}  // namespace morvek
