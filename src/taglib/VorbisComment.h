/// @file VorbisComment.h
/// @brief The title, artist and album of a Vorbis comment block (Ogg Vorbis, Opus, FLAC) from its own bytes.
#pragma once

#include <optional>
#include <string_view>

#include "tracks/TrackTags.h"

namespace morvek {

/// `block` is a Vorbis comment as its container holds it, past any packet magic: the vendor's
/// length and text, the count of fields, each field's length and "NAME=value". TITLE, ARTIST and
/// ALBUM are found whatever their case; several of one name are joined by " / ". The values are
/// the bytes as written, for cleanTagText: TagLib leaves out a whole field at one byte that is not
/// UTF-8. nullopt when the block is cut short.
std::optional<TrackTags> vorbisCommentTags(std::string_view block);

}  // namespace morvek
