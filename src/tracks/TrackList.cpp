/// @file TrackList.cpp
/// @brief The play order as a history of passes: Left walks back through it, Right forward and then on into new passes.
#include "tracks/TrackList.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace morvek {

std::string placeInList(const TrackOrigin& origin) {
  if (!origin.list) return {};
  return "line " + std::to_string(origin.line) + " of " + *origin.list;
}

TrackList::TrackList(std::vector<Track> tracks, TrackOrder order)
    : tracks_(std::make_move_iterator(tracks.begin()), std::make_move_iterator(tracks.end())),
      dropped_(tracks_.size(), false),
      liveCount_(tracks_.size()),
      order_(order),
      randomState_(order.seed) {
  appendPass();
}

void TrackList::append(std::vector<Track> tracks) {
  if (tracks.empty()) return;
  const std::size_t first = tracks_.size();
  for (Track& track : tracks) tracks_.push_back(std::move(track));
  dropped_.resize(tracks_.size(), false);
  liveCount_ += tracks_.size() - first;
  if (passes_ == 0) {
    appendPass();
    return;
  }
  const std::size_t pass = passes_ - 1;
  // The steps not to move: those played, the current one and the one queued after it.
  std::size_t fixed = std::min(position_ + 2, played_.size());
  while (fixed < played_.size() && played_[fixed].pass != pass) ++fixed;
  for (std::size_t track = first; track < tracks_.size(); ++track) played_.push_back({track, pass});
  if (order_.shuffle) {
    for (std::size_t i = played_.size() - 1; i > fixed; --i) {
      std::swap(played_[i], played_[fixed + nextRandom() % (i - fixed + 1)]);
    }
  }
}

const Track* TrackList::current() const {
  return position_ < played_.size() ? &tracks_[played_[position_].track] : nullptr;
}

std::size_t TrackList::currentNumber() const {
  if (ended()) return 0;
  const std::size_t pass = played_[position_].pass;
  std::size_t number = 1;
  for (std::size_t step = position_; step > 0 && played_[step - 1].pass == pass; --step) ++number;
  return number;
}

bool TrackList::next() {
  if (ended()) return false;
  ++position_;
  if (position_ == played_.size() && order_.loop) appendPass();
  return !ended();
}

PreviousStep TrackList::previous(std::uint32_t heardMs) {
  if (ended() || heardMs >= kPreviousTrackWindowMs || position_ == 0) return PreviousStep::RestartCurrent;
  --position_;
  return PreviousStep::PlayPrevious;
}

const Track* TrackList::upcoming() {
  if (ended()) return nullptr;
  if (position_ + 1 == played_.size() && order_.loop) appendPass();
  return position_ + 1 < played_.size() ? &tracks_[played_[position_ + 1].track] : nullptr;
}

void TrackList::dropUpcoming() {
  if (upcoming() == nullptr) return;
  dropTrack(played_[position_ + 1].track, position_);
  if (position_ + 1 == played_.size() && order_.loop) appendPass();
}

bool TrackList::dropCurrent() {
  if (ended()) return false;
  dropTrack(played_[position_].track, played_.size());
  if (position_ == played_.size() && order_.loop) appendPass();
  return !ended();
}

void TrackList::dropTrack(std::size_t track, std::size_t keep) {
  dropped_[track] = true;
  --liveCount_;
  // The steps before the current one that survive say where the current place is now.
  std::size_t kept = 0;
  std::size_t newPosition = 0;
  for (std::size_t step = 0; step < played_.size(); ++step) {
    if (step == position_) newPosition = kept;
    if (played_[step].track != track || step == keep) played_[kept++] = played_[step];
  }
  played_.resize(kept);
  position_ = newPosition;
}

void TrackList::appendPass() {
  std::vector<std::size_t> pass;
  for (std::size_t track = 0; track < tracks_.size(); ++track) {
    if (!dropped_[track]) pass.push_back(track);
  }
  if (pass.empty()) return;
  if (order_.shuffle) {
    // Fisher-Yates with our own generator: std::shuffle differs between standard libraries,
    // and a seed must give the same order on the desktop and in the page.
    for (std::size_t i = pass.size() - 1; i > 0; --i) {
      std::swap(pass[i], pass[nextRandom() % (i + 1)]);
    }
    // A new pass that began with the track just heard would sound like a repeat.
    if (pass.size() > 1 && !played_.empty() && pass.front() == played_.back().track) {
      std::swap(pass.front(), pass[1 + nextRandom() % (pass.size() - 1)]);
    }
  }
  for (const std::size_t track : pass) played_.push_back({track, passes_});
  ++passes_;
}

std::uint64_t TrackList::nextRandom() {
  // splitmix64: small, fast, and every seed (zero included) gives a well-mixed sequence.
  std::uint64_t z = (randomState_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace morvek
