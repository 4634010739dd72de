/// @file TrackSequence.h
/// @brief Several tracks heard as one: each to its end and the next straight after it, with no gap added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frames/MusicSource.h"

namespace morvek {

/// The tracks 0..count-1 one after another as one MusicSource; rewind() starts the list
/// again from its first track. A track is opened only when the one before it ends, so a
/// long list holds one decoder at a time.
///
/// With two tracks or more, a track that fails (its opener or its read throws
/// FramesError) is reported once through `skipped` with the reason, and the next one
/// follows. One that failed before giving a frame is left out of every later pass; one
/// that failed midway gives the same frames again on each pass, so that every pass is
/// the same. When a whole pass yields nothing, read() throws FramesError. With one
/// track, its own error is the sequence's, as if the track were read alone.
class TrackSequence final : public MusicSource {
 public:
  /// Opens track `index` from its first frame; throws FramesError when it cannot be played.
  using Opener = std::function<std::unique_ptr<MusicSource>(std::size_t index)>;
  /// Told why a track is left out; the reason names the track.
  using SkipReport = std::function<void(const std::string& reason)>;

  /// Where a track starts on the first pass, in frames from the list's start.
  struct TrackStart {
    std::size_t track = 0;
    std::int64_t frame = 0;
    friend bool operator==(const TrackStart&, const TrackStart&) = default;
  };

  TrackSequence(std::size_t trackCount, Opener open, SkipReport skipped);

  std::size_t read(std::span<float> stereo) override;
  void rewind() override;

  /// The tracks heard so far on the first pass, in order, each from the frame where its sound begins.
  const std::vector<TrackStart>& firstPassStarts() const { return starts_; }
  /// The first pass's length in frames, once it has ended.
  std::optional<std::int64_t> firstPassFrames() const { return passFrames_; }
  /// The track heard at `frame` of the music, which repeats the first pass when it loops: the last
  /// one started at or before it. None before the first start is known.
  std::optional<std::size_t> trackAt(std::int64_t frame) const;

 private:
  /// Opens the next track that can be played, from next_ on; false when the pass has none left.
  bool openNext();
  /// Runs `step` on the current track; with several tracks a failure ends that track.
  template <typename Step>
  bool survives(Step&& step);

  std::size_t trackCount_;
  Opener open_;
  SkipReport skipped_;
  std::unique_ptr<MusicSource> current_;
  std::size_t currentTrack_ = 0;
  bool currentHeard_ = false;     //!< current_ has given a frame
  std::size_t next_ = 0;          //!< the track to open after current_
  std::vector<bool> leftOut_;     //!< tracks that failed before their first frame: not tried again
  std::vector<bool> reported_;    //!< tracks whose failure has been told
  bool firstPass_ = true;
  std::int64_t passPosition_ = 0;  //!< frames given on this pass
  std::vector<TrackStart> starts_;
  std::optional<std::int64_t> passFrames_;
};

}  // namespace morvek
