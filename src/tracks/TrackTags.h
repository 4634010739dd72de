/// @file TrackTags.h
/// @brief What a track's own tags say of it (title, artist, album) and its length, as the decoder reads them.
#pragma once

#include <cstdint>
#include <string>

namespace morvek {

struct TrackTags {
  std::string title;   //!< empty when the file carries none
  std::string artist;
  std::string album;
  std::int64_t lengthMicros = -1;  //!< -1 when the decoder cannot tell
  bool operator==(const TrackTags&) const = default;
};

/// How people are told which track it is: "Title — Artist", "Title" without an artist, and
/// `fileName` when the tags carry no title.
std::string trackLabel(const TrackTags& tags, const std::string& fileName);

}  // namespace morvek
