/// @file TrackList.h
/// @brief The listener's tracks as a player plays them: the order, shuffle with its history, next, previous and the end.
///
/// How a front end uses it:
/// - Build it once from the expanded tracks. It starts on the first track of the first pass;
///   `current()` is the track to open. An empty list has no current track and has ended.
/// - When the current track cannot be played, call `dropCurrent()`: the track leaves the list
///   for good and the next one becomes current.
/// - When the current track has been heard to its end, or the listener asks for the next one,
///   call `next()`. False means the show is over: the last track of a pass without loop.
///   With loop a new pass starts, in a new order when shuffled.
/// - To open the next track before the current one ends, ask `upcoming()` for it; when it
///   cannot be played, `dropUpcoming()` takes it out and `upcoming()` gives the one after.
/// - When the listener asks for the previous one, call `previous(heardMs)` with how long the
///   current track has played: it says whether to restart the current track or play the one
///   before it, which is now current.
/// Plain data and arithmetic: no files, no clock, no device; the same in every front end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvek {

/// Where a playlist named a track, for the lines that speak of it.
struct TrackOrigin {
  std::shared_ptr<const std::string> list;  //!< the playlist's file name, shared by its entries; none outside a playlist
  std::size_t line = 0;                     //!< from 1
  bool operator==(const TrackOrigin&) const = default;
};

/// One piece of music the listener chose.
struct Track {
  std::string path;  //!< what to open: as given, or resolved from a playlist's folder
  std::string title = {};    //!< what the playlist calls it (#EXTINF, PLS, XSPF), for a file without tags
  TrackOrigin origin = {};
  /// For people: the file name, the last part of the path. Not kept apart: a list of a million
  /// holds each path once.
  std::string name() const { return path.substr(path.find_last_of('/') + 1); }
  bool operator==(const Track&) const = default;
};

/// "line 3 of list.m3u" for a track a playlist named; empty for one that was not.
std::string placeInList(const TrackOrigin& origin);

/// Previous goes to the track before when the current one has played for less than this.
constexpr std::uint32_t kPreviousTrackWindowMs = 3000;

/// How the tracks are ordered and whether the list starts again after its last track.
struct TrackOrder {
  bool shuffle = false;     //!< a random order, a new one on each pass
  bool loop = false;        //!< after the last track a new pass, until the show is ended
  std::uint64_t seed = 0;   //!< for the shuffled orders, so that a run can be repeated
};

/// What `previous` decided.
enum class PreviousStep {
  RestartCurrent,  //!< the current track plays again from its start
  PlayPrevious,    //!< the track played before the current one is current now
};

class TrackList {
 public:
  TrackList(std::vector<Track> tracks, TrackOrder order);

  /// The track to play now; nullptr once the show is over or when no track is left.
  const Track* current() const;
  /// True when there is nothing more to play.
  bool ended() const { return current() == nullptr; }
  /// The current track's place in its pass, from 1, as said to the listener ("2 of 10").
  std::size_t currentNumber() const;
  /// The current track's place in the list as it was made, from 0: the same in every pass and
  /// order, so that it names the track. Only while a track is current.
  std::size_t currentIndex() const { return played_[position_].track; }
  /// How many tracks a pass holds: the tracks not dropped.
  std::size_t count() const { return liveCount_; }

  /// Whether a new pass follows the last track; for a setting chosen after the list was made.
  void setLoop(bool loop) { order_.loop = loop; }

  /// Tracks found after the list was made join its end, in the pass laid out last; shuffled,
  /// they take random places among the steps of that pass not reached yet. A list that had
  /// ended for want of tracks has its first new one current.
  void append(std::vector<Track> tracks);

  /// Moves on to the next track. False when the show is over.
  bool next();
  /// Moves back to the track played before, or stays, by the rule of `kPreviousTrackWindowMs`.
  /// `heardMs` is how long the current track has played. The first track ever played has
  /// nothing before it and restarts.
  PreviousStep previous(std::uint32_t heardMs);
  /// The track `next()` would move to; nullptr when the show would end. With loop at the end of
  /// a pass this lays out the next pass, in its shuffled order, already.
  const Track* upcoming();
  /// The upcoming track cannot be played: it leaves the list as `dropCurrent` says, except
  /// that when it is also the current track (one track looped), the current one plays on.
  void dropUpcoming();
  /// The current track cannot be played: it leaves the list, in this pass, in the history and
  /// in every later pass, and the next track becomes current. False when the show is over.
  bool dropCurrent();

 private:
  /// One step of the play order: which track and in which pass.
  struct Step {
    std::size_t track;
    std::size_t pass;
  };
  void appendPass();
  /// Takes `track` out of the list and of every step but the one at `keep` (none: past the end);
  /// the current position follows its step.
  void dropTrack(std::size_t track, std::size_t keep);
  std::uint64_t nextRandom();

  std::deque<Track> tracks_;  //!< a deque: tracks that join never move the ones before, nor copy the list at once
  std::vector<bool> dropped_;
  std::size_t liveCount_ = 0;
  TrackOrder order_;
  std::uint64_t randomState_;
  std::vector<Step> played_;  //!< every pass so far, in play order; the history Left retraces
  std::size_t position_ = 0;  //!< index of the current step in `played_`; past the end when over
  std::size_t passes_ = 0;
};

}  // namespace morvek
