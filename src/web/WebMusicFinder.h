/// @file WebMusicFinder.h
/// @brief The visitor's chosen and dropped music as tracks: files as they are, dropped folders in the core's order.
#pragma once

#include "tracks/MusicFinder.h"

namespace morvek {

/// The page has no file system: a dropped folder arrives as its name and a slash ("Album/")
/// beside the files the page read from it. Those become its sound files in the order the disk's
/// folders are walked (soundFilesInFolderOrder); any other name is a track as it stands, so that
/// the player says why it cannot play.
class WebMusicFinder final : public MusicFinder {
 public:
  ExpandedMusic expand(const std::vector<std::string>& names) override;
};

}  // namespace morvek
