/// @file MusicArguments.h
/// @brief The music named on a command line or dropped on a window, read from the disk into tracks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "files/FolderWalk.h"
#include "tracks/MusicFinder.h"
#include "tracks/MusicNames.h"
#include "tracks/PlaylistEntry.h"
#include "tracks/TrackList.h"

namespace morvek {

/// Expands each of `arguments` in turn:
/// - a folder stands for its sound files as `walkFolder` finds them;
/// - a playlist (.m3u, .m3u8, .pls, .xspf) stands for its entries, relative ones resolved from
///   its folder (for a symbolic link, the folder of the file it leads to); an entry may itself
///   be a folder or a playlist, nested up to kDeepestPlaylistNesting. It is read a piece at a
///   time, whatever its size, with no file held open while the entries of a piece are walked;
///   the lines of an .m3u or .pls that are not valid UTF-8 are read as Windows-1252. An entry
///   named as a sound file is a track without a look at the disk: it is checked when its turn
///   comes. A missing entry of another name, a URL, an entry that cannot be a path
///   (`playlistEntryProblem`), a playlist already being read or nested too deep, one without
///   entries, and XML that breaks off are problems;
/// - anything else is a track as it stands, so that the player says why a named file cannot play.
/// Tracks from a playlist carry their title there and their line.
ExpandedMusic expandMusicArguments(const std::vector<std::string>& arguments);

/// Takes a batch of what an expansion has found; it may move the batch's contents out.
using MusicBatchSink = std::function<void(ExpandedMusic& batch)>;

/// How many tracks an expansion gathers before it hands them on.
constexpr std::size_t kMusicBatchTracks = 4096;

/// As above, handing what is found to `publish` in batches as it goes (a line that says a
/// problem goes at once, with the tracks before it); stops where it is once `cancelled` is set.
void expandMusicArguments(const std::vector<std::string>& arguments, const MusicBatchSink& publish,
                          const std::atomic<bool>& cancelled);

/// `expandMusicArguments` on a thread of its own, its batches handed over as they come.
class BackgroundExpansion final : public MusicFeed {
 public:
  explicit BackgroundExpansion(std::vector<std::string> names);
  /// Stops the expansion where it is and joins its thread.
  ~BackgroundExpansion() override;
  BackgroundExpansion(const BackgroundExpansion&) = delete;
  BackgroundExpansion& operator=(const BackgroundExpansion&) = delete;

  bool take(ExpandedMusic& music) override;
  bool waitAndTake(ExpandedMusic& music) override;

 private:
  /// With mutex_ held.
  bool handOver(ExpandedMusic& music);

  std::atomic<bool> cancelled_{false};
  // mutex_ guards found_ and ended_, which the worker fills and the caller empties.
  std::mutex mutex_;
  std::condition_variable changed_;
  ExpandedMusic found_;
  bool ended_ = false;
  std::thread worker_;  //!< last: it starts once everything it uses is there
};

/// The line that says why `entry`, at `origin`, is left out before any look at the disk; none
/// for a path, which may be a file.
std::optional<std::string> playlistEntryProblem(const PlaylistEntry& entry, const TrackOrigin& origin);

/// The disk behind the show's drops: `expandMusicArguments`.
class DiskMusicFinder final : public MusicFinder {
 public:
  ExpandedMusic expand(const std::vector<std::string>& names) override { return expandMusicArguments(names); }
  std::unique_ptr<MusicFeed> find(const std::vector<std::string>& names) override {
    return std::make_unique<BackgroundExpansion>(names);
  }
};

}  // namespace morvek
