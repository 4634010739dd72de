/// @file TrackTags.cpp
/// @brief A track's label from its tags.
#include "tracks/TrackTags.h"

namespace morvek {

namespace {
bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }
}  // namespace

std::string trackLabel(const TrackTags& tags, const std::string& fileName) {
  if (blank(tags.title)) return fileName;
  if (blank(tags.artist)) return tags.title;
  return tags.title + " \u2014 " + tags.artist;
}

}  // namespace morvek
