/// @file StreamedMusic.h
/// @brief The music as the frames hear it, decoded as they are made: silence before the start, then the track
/// looped, or once and silence after it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frames/MusicSource.h"
#include "effect/FrequencyBins.h"

namespace morvek {

/// What follows the track's last frame.
enum class AfterTheTrack {
  Loop,     //!< the track again from its start, as the show loops the file
  Silence,  //!< nothing: the track is heard once
};

/// Frame i >= 0 of the endless stream is frame i of the track, or with Loop frame
/// i mod length. Only the frames not yet forgotten are held, so memory does not grow with
/// the track: reads must move forward, never to a frame before one given to forgetBefore.
/// A short looped track is held whole after its first pass, so that it is not decoded
/// again for every loop.
class StreamedMusic {
 public:
  /// `source` outlives this and is read by it alone.
  StreamedMusic(MusicSource& source, AfterTheTrack after);

  /// The kFftSize stereo frames from `startFrame` on; frames before 0 are silence.
  void copyWindow(std::int64_t startFrame, std::span<float, 2 * kFftSize> stereo);

  /// stereo.size() / 2 stereo frames starting at frame `start` >= 0.
  void copyFrames(std::int64_t start, std::span<float> stereo);

  /// `position`, or the track's end when the track is heard once and ends before it.
  std::int64_t musicEndAtOrBefore(std::int64_t position);

  /// Frames before `position` are not asked for again.
  void forgetBefore(std::int64_t position);

  /// Frames decoded and held now: what the music costs in memory.
  std::int64_t heldFrames() const { return static_cast<std::int64_t>(buffer_.size() / 2); }

  /// The track's length in frames, once its end has been decoded.
  std::optional<std::int64_t> trackFrames() const { return trackFrames_; }

  /// A looped track of at most this many frames (3 s) is held whole.
  static constexpr std::int64_t kHeldTrackFrames = 1 << 17;
  /// Forgotten frames are let go in runs of at least this many (6 s, 2 MiB): larger than a
  /// held track, so that a short track is still whole when its end is found.
  static constexpr std::int64_t kForgetRunFrames = 1 << 18;
  /// Frames asked of the source at a time.
  static constexpr std::size_t kReadFrames = 1 << 12;

 private:
  std::int64_t decodedEnd() const { return bufferStart_ + static_cast<std::int64_t>(buffer_.size() / 2); }
  /// Reads from the source until frame `end` is held, or nothing more will come.
  void decodeUpTo(std::int64_t end);
  void copyFromHeldTrack(std::int64_t start, std::span<float> stereo) const;

  MusicSource& source_;
  AfterTheTrack after_;
  std::vector<float> buffer_;     //!< interleaved frames from bufferStart_ on
  std::int64_t bufferStart_ = 0;  //!< frame of the endless stream that buffer_ starts with
  std::optional<std::int64_t> trackFrames_;
  bool trackHeld_ = false;  //!< Loop only: buffer_ is the whole track from frame 0, read modulo its length
  bool ended_ = false;      //!< Silence only: the source has nothing more
};

}  // namespace morvek
