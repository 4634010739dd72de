/// @file FolderWalk.h
/// @brief A folder's tree of sound files, walked without recursion: each real folder once, on the file system the walk
/// started on, within a stated depth and number of entries.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "tracks/TrackList.h"

namespace morvek {

/// A file as the kernel knows it, whatever the names and links that lead to it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

/// How far one walk goes.
struct FolderLimits {
  std::size_t deepestNesting = 100;    //!< folders inside folders below the one named; deeper ones get one line and are left out
  std::size_t mostEntries = 2'000'000;  //!< entries (files and folders, sound or not) read before the walk stops with one line
  const std::atomic<bool>* cancelled = nullptr;  //!< when given and set, the walk ends where it is, without a word
};
/// How deep playlists may name playlists: the one past it gets one line and is left out.
constexpr std::size_t kDeepestPlaylistNesting = 100;

/// Appends to `tracks` the sound files of the folder `path` (whose `stat` is `info`) in natural
/// order, then each subfolder's the same way, the subfolders in natural order too. Hidden
/// names and files that are not sound are skipped without a word. Each real folder is walked
/// once, by its device and inode, however many links lead to it; one that leads back into a
/// folder above it, one on another file system (as `find -xdev` keeps to one), the first one
/// nested past the limit and the walk's end past its most entries are said in `problems`.
void walkFolder(const std::string& path, const struct stat& info, std::vector<Track>& tracks,
                std::vector<std::string>& problems, const FolderLimits& limits = {});

}  // namespace morvek
