/// @file TagReader.h
/// @brief A track's own tags and front cover over TagLib, for the show and the capture alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tracks/CoverPicture.h"
#include "tracks/TrackTags.h"

namespace morvek {

/// The largest cover kept: a front cover is a few hundred KiB, and one larger than this is no
/// picture worth the memory of a show that holds it for the whole track.
constexpr std::size_t kLargestCoverBytes = 16u << 20;

/// The title, artist and album that the file's tags give: ID3v1 and ID3v2.2 to 2.4 in each of
/// their encodings, Vorbis comments (Ogg Vorbis, Opus, FLAC), APE and MP4; each cleaned by
/// cleanTagText, "" where the file carries none or cannot be read. ID3v2's text frames, Vorbis
/// comments and MP4's items are decoded from their own bytes, so that a byte that is not UTF-8
/// costs a character and not the whole field. The length is left unknown
/// (-1): the decoder that plays the file knows it better. Reads the disk; never throws.
TrackTags readTrackTags(const std::string& path);

/// The front cover the file's tags carry (ID3v2 APIC, a FLAC picture block, a Vorbis comment's
/// METADATA_BLOCK_PICTURE, MP4 covr), else the first picture of any kind; nullopt when there is
/// none, it is only a link (never followed), or it is larger than kLargestCoverBytes.
std::optional<CoverPicture> readCoverPicture(const std::string& path);

}  // namespace morvek
