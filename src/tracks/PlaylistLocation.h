/// @file PlaylistLocation.h
/// @brief What a playlist's location says: a path, a local file:// URL, or a URL morvek does not play.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tracks/PlaylistEntry.h"

namespace morvek {

/// `written` as an entry: a `file://` URL naming this machine (empty host or "localhost"), or
/// `file:/path` with one slash as RFC 8089 allows, becomes its path with percent escapes
/// decoded, and is `BadEscape` when they are broken; any other `scheme://` is a URL; the rest
/// is a path as written, or, when `isUriReference` (XSPF's locations are URIs), percent-decoded
/// where its escapes are sound. A NUL byte, written or escaped, makes it `NulByte`.
PlaylistEntry entryAt(std::string_view written, std::size_t line, bool isUriReference = false);

/// `text` with its percent escapes decoded; none for a bad escape or an escaped NUL.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace morvek
