/*
 * Serves stretches of an endless stereo stream from a sliding buffer that is filled from the
 * source on demand. Each copy first decodes up to its own end, then reads the buffer by stream
 * position, or modulo the track's length once a short looped track is held whole. Forgetting
 * erases frames at the front and moves bufferStart_ by the same amount, which keeps stream
 * positions valid.
 */
#include "frames/StreamedMusic.h"

#include <algorithm>
#include <cassert>

#include "frames/FramesError.h"

namespace morvek {

StreamedMusic::StreamedMusic(MusicSource& source, AfterTheTrack after) : source_(source), after_(after) {}

void StreamedMusic::decodeUpTo(std::int64_t end) {
  while (!trackHeld_ && !ended_ && decodedEnd() < end) {
    const std::size_t held = buffer_.size();
    // Room for a full request is made first and then cut back to what came: 4096 frames held and
    // 1000 read leave 5096 frames, or 10192 floats.
    buffer_.resize(held + 2 * kReadFrames);
    const std::size_t read = source_.read(std::span(buffer_).subspan(held));
    buffer_.resize(held + 2 * read);
    if (read > 0) continue;

    // One pass through the track is over; the first one tells its length.
    if (!trackFrames_) trackFrames_ = decodedEnd();
    // An empty track has to stop here: looping it would rewind for ever or take a remainder by
    // zero.
    if (*trackFrames_ == 0) throw FramesError("the music holds no sound");
    if (after_ == AfterTheTrack::Silence) {
      ended_ = true;
    } else if (bufferStart_ == 0 && *trackFrames_ <= kHeldTrackFrames) {
      // Nothing has been forgotten at this point, so buffer_ starts at the track's first frame and
      // the remainder is a direct index.
      trackHeld_ = true;
    } else {
      // The same decoder from the start gives the same frames again: the loop costs no memory.
      source_.rewind();
    }
  }
}

void StreamedMusic::copyFromHeldTrack(std::int64_t start, std::span<float> stereo) const {
  auto source = static_cast<std::size_t>(start % *trackFrames_) * 2;
  // Each turn copies up to the track's end and the next goes on from its start: 1024 frames from
  // 2500 of a 1000-frame track come as 500 and 524.
  for (std::size_t done = 0; done < stereo.size();) {
    const std::size_t chunk = std::min(stereo.size() - done, buffer_.size() - source);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(source), chunk,
                stereo.begin() + static_cast<std::ptrdiff_t>(done));
    done += chunk;
    source = 0;
  }
}

void StreamedMusic::copyWindow(std::int64_t start, std::span<float, 2 * kFftSize> stereo) {
  const std::size_t silent = static_cast<std::size_t>(std::clamp<std::int64_t>(-start, 0, kFftSize));
  std::fill_n(stereo.begin(), 2 * silent, 0.0f);
  copyFrames(start + static_cast<std::int64_t>(silent), stereo.subspan(2 * silent));
}

void StreamedMusic::copyFrames(std::int64_t start, std::span<float> stereo) {
  assert(start >= 0);
  const auto frames = static_cast<std::int64_t>(stereo.size() / 2);
  decodeUpTo(start + frames);
  if (trackHeld_) {
    copyFromHeldTrack(start, stereo);
    return;
  }
  assert(start >= bufferStart_);
  const std::int64_t held = std::clamp<std::int64_t>(decodedEnd() - start, 0, frames);
  if (held > 0) std::copy_n(buffer_.begin() + (start - bufferStart_) * 2, held * 2, stereo.begin());
  // Only after the end of a track heard once is anything missing.
  std::fill(stereo.begin() + held * 2, stereo.end(), 0.0f);
}

std::int64_t StreamedMusic::musicEndAtOrBefore(std::int64_t position) {
  decodeUpTo(position);
  return ended_ ? std::min(position, *trackFrames_) : position;
}

void StreamedMusic::forgetBefore(std::int64_t position) {
  if (trackHeld_ || position - bufferStart_ < kForgetRunFrames) return;
  // position may lie beyond what has been decoded, and only held frames can be erased.
  const std::int64_t forgotten = std::min(position, decodedEnd()) - bufferStart_;
  buffer_.erase(buffer_.begin(), buffer_.begin() + forgotten * 2);
  bufferStart_ += forgotten;
}

}  // namespace morvek
