/*
 * Loads the picture behind the frames, once in the constructor for a chosen file, or in forTrack
 * when the track changes in cover mode. Both hand it to backdrop_, which gives the pixels at the
 * video's size.
 */
#include "capture/CaptureBackdrop.h"

#include "backdrop/TrackCover.h"
#include "capture/CaptureError.h"

namespace morvek {

CaptureBackdrop::CaptureBackdrop(const BackdropChoice& choice, FrameSize video, const std::vector<Track>& tracks)
    : choice_(choice), video_(video), tracks_(tracks) {
  if (choice.kind != BackdropChoice::Kind::File) return;
  PictureReading reading = readPictureFile(choice.file);
  if (!reading.picture) throw CaptureError(pictureRefusal(choice.file, reading.problem));
  backdrop_.setPicture(std::move(reading.picture));
}

std::span<const std::uint32_t> CaptureBackdrop::forTrack(std::optional<std::size_t> track) {
  // shownTrack_ starts empty, so frames before the first track load nothing, and consecutive
  // frames of one track reuse its cover.
  if (choice_.kind == BackdropChoice::Kind::TrackCover && track != shownTrack_) {
    shownTrack_ = track;
    TrackCoverReading cover;
    if (track) cover = trackCover(tracks_[*track].path);
    // No picture and no problem means there is no cover to show; the empty picture then replaces
    // the previous track's.
    if (!cover.reading.picture && !cover.reading.problem.empty()) throw CaptureError(coverRefusal(cover));
    backdrop_.setPicture(std::move(cover.reading.picture));
  }
  return backdrop_.at(video_.width, video_.height);
}

}  // namespace morvek
