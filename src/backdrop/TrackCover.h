/// @file TrackCover.h
/// @brief A track's own cover art: the picture in its tags, else a cover file beside it.
#pragma once

#include <optional>
#include <string>

#include "backdrop/PictureFile.h"

namespace morvek {

/// The names a folder's cover goes by, in the order they are looked for; a file whose name is one
/// of these in any case (Folder.jpg, as Windows writes it) counts.
constexpr const char* kCoverFileNames[] = {"cover.jpg", "cover.png", "folder.jpg", "front.jpg"};

/// The first of kCoverFileNames that is a regular file in the folder of `trackPath`.
std::optional<std::string> coverFileBeside(const std::string& trackPath);

/// The cover of the track at `trackPath`, decoded: the picture its tags carry (ID3v2 APIC, a FLAC
/// or Vorbis picture, MP4 covr), else the file coverFileBeside finds. Neither: no picture and no
/// problem (the track gets black). A picture that cannot be decoded: its problem, and `source`
/// names where it was.
struct TrackCoverReading {
  PictureReading reading;
  std::string source;  //!< the track (for a picture in its tags) or the cover file
  bool inTags = false;  //!< the picture came from the track's tags
};
TrackCoverReading trackCover(const std::string& trackPath);

/// The line for a cover that cannot be shown: "cannot use the picture 'cover.jpg': ..." or, for
/// one in the tags, "cannot use the cover in the tags of 'song.mp3': ...".
std::string coverRefusal(const TrackCoverReading& cover);

}  // namespace morvek
