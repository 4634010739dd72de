/// @file MusicFinder.h
/// @brief Where names of music (files, folders, playlists) become tracks: the front end's file system, behind an interface.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tracks/TrackList.h"

namespace morvek {

/// The tracks, in order, and what could not become one.
struct ExpandedMusic {
  std::vector<Track> tracks;
  std::vector<std::string> problems;  //!< one line each, naming the entry and the reason; not printed by the finder
};

/// Music being found off the frame loop, handed over a batch at a time as it is found, so
/// that a list of a million plays its first track at once and the picture never waits for it.
/// Releasing it stops the search. Called from one thread.
class MusicFeed {
 public:
  virtual ~MusicFeed() = default;
  /// Appends to `music` what has been found since the last call, without waiting; true once
  /// everything has been found and handed over.
  virtual bool take(ExpandedMusic& music) = 0;
  /// As `take`, but first waits until something more has been found or the search has ended.
  virtual bool waitAndTake(ExpandedMusic& music) = 0;
};

/// Music found already, handed over at the first call.
class FoundMusic final : public MusicFeed {
 public:
  explicit FoundMusic(ExpandedMusic music) : music_(std::move(music)) {}
  bool take(ExpandedMusic& music) override {
    for (Track& track : music_.tracks) music.tracks.push_back(std::move(track));
    for (std::string& problem : music_.problems) music.problems.push_back(std::move(problem));
    music_ = {};
    return true;
  }
  bool waitAndTake(ExpandedMusic& music) override { return take(music); }

 private:
  ExpandedMusic music_;
};

/// Called from the main thread, for names dropped on the show while it runs.
class MusicFinder {
 public:
  virtual ~MusicFinder() = default;
  /// `names` in order, each a file, a folder or a playlist as the front end can read them.
  virtual ExpandedMusic expand(const std::vector<std::string>& names) = 0;
  /// The same music, found off the calling thread where the front end can: what the show asks
  /// for a drop, so that the frames go on while a large folder or list is read.
  virtual std::unique_ptr<MusicFeed> find(const std::vector<std::string>& names) {
    return std::make_unique<FoundMusic>(expand(names));
  }
};

}  // namespace morvek
