/*
 * Chains tracks into one source: read() opens the next playable track when none is current, passes
 * on its frames and moves to the following track when it gives 0. Opening and reading both run
 * through survives(), which turns a track's failure into a step to the next one. The first pass
 * also records where each track starts and how long the pass is, and trackAt() answers from that
 * record.
 */
#include "frames/TrackSequence.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string>
#include <utility>

#include "frames/FramesError.h"

namespace morvek {

TrackSequence::TrackSequence(std::size_t trackCount, Opener open, SkipReport skipped)
    : trackCount_(trackCount),
      open_(std::move(open)),
      skipped_(std::move(skipped)),
      leftOut_(trackCount, false),
      reported_(trackCount, false) {
  assert(trackCount > 0);
}

template <typename Step>
bool TrackSequence::survives(Step&& step) {
  if (trackCount_ == 1) {
    step();
    return true;
  }
  try {
    step();
    return true;
  } catch (const FramesError& error) {
    current_.reset();
    if (!currentHeard_) leftOut_[currentTrack_] = true;
    // A track that breaks midway breaks again on every pass, and reported_ keeps it from being
    // told each time.
    if (!reported_[currentTrack_]) skipped_(error.what());
    reported_[currentTrack_] = true;
    return false;
  }
}

bool TrackSequence::openNext() {
  current_.reset();
  while (next_ < trackCount_) {
    // next_ moves on before the opening is tried, so a failure cannot bring the same track back
    // within this pass.
    currentTrack_ = next_++;
    currentHeard_ = false;
    if (leftOut_[currentTrack_]) continue;
    if (survives([&] { current_ = open_(currentTrack_); })) return true;
  }
  return false;
}

std::size_t TrackSequence::read(std::span<float> stereo) {
  for (;;) {
    if (!current_ && !openNext()) {
      if (!passFrames_) passFrames_ = passPosition_;
      if (passPosition_ == 0 && trackCount_ > 1) {
        throw FramesError("none of the " + std::to_string(trackCount_) + " music files can be played");
      }
      return 0;
    }
    std::size_t frames = 0;
    if (!survives([&] { frames = current_->read(stereo); })) continue;
    // stereo needs room for at least one frame, because 0 is taken as the track's end.
    if (frames == 0) {
      // This track has ended: the next one's first frames follow in this same read.
      current_.reset();
      continue;
    }
    // Noted only when sound arrives, so a track without any has no entry.
    if (!currentHeard_ && firstPass_) starts_.push_back({currentTrack_, passPosition_});
    currentHeard_ = true;
    passPosition_ += static_cast<std::int64_t>(frames);
    return frames;
  }
}

// leftOut_ and reported_ outlast the restart, so later passes skip the same tracks quietly.
void TrackSequence::rewind() {
  current_.reset();
  next_ = 0;
  passPosition_ = 0;
  // Started over before its end, the first pass begins again.
  if (passFrames_) {
    firstPass_ = false;
  } else {
    starts_.clear();
  }
}

std::optional<std::size_t> TrackSequence::trackAt(std::int64_t frame) const {
  if (passFrames_ && *passFrames_ > 0) frame %= *passFrames_;
  // Finds the first start after frame, and the entry before it is the answer: with starts at 0 and
  // 1000, frame 999 gives the first track and frame 1000 the second.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), frame,
                                      [](std::int64_t at, const TrackStart& start) { return at < start.frame; });
  if (after == starts_.begin()) return std::nullopt;
  return std::prev(after)->track;
}

}  // namespace morvek
