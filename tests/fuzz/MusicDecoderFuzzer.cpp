// libFuzzer target: the capture's reading of music on any bytes. FFmpeg's demuxers, decoders and
// resampler underneath; MusicFile and StreamedMusic, which the capture reads the track through, on top.
//
// The whole input is the file, so that a seed is a plain music file; whether the track is looped or
// heard once follows from the parity of its length.
// What must hold for every input, besides AddressSanitizer and UndefinedBehaviorSanitizer
// finding nothing and no leak:
// - a file that cannot be played fails with CaptureError or FramesError, never otherwise;
// - the guess at the track's length is never negative, and never less than what has been decoded;
// - reading windows forward holds no more frames than the stream's own bounds allow, whatever
//   a header says about rate or length.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "MemoryFile.h"
#include "capture/CaptureError.h"
#include "capture/MusicDecoder.h"
#include "effect/FrequencyBins.h"
#include "frames/FramesError.h"
#include "frames/StreamedMusic.h"

namespace {

using namespace morvek;

constexpr int kWindows = 12;               //!< windows read, a hop of kHop apart: past a short track's end
constexpr std::int64_t kHop = 3 * kFftSize;

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AfterTheTrack after = size % 2 != 0 ? AfterTheTrack::Loop : AfterTheTrack::Silence;
  const fuzz::MemoryFile file(data, size);
  try {
    MusicFile music(file.path());
    check(music.expectedSeconds() >= 0.0);
    StreamedMusic streamed(music, after);
    std::array<float, 2 * kFftSize> window{};
    for (int i = 0; i < kWindows; ++i) {
      const std::int64_t start = i * kHop - kFftSize;  // the first window starts in the silence before the track
      streamed.copyWindow(start, window);
      streamed.forgetBefore(std::max<std::int64_t>(0, start));
      // What is held: the forgetting run, a held short track, and what one read brings beyond the window.
      check(streamed.heldFrames() <= StreamedMusic::kForgetRunFrames + StreamedMusic::kHeldTrackFrames + kHop +
                                         static_cast<std::int64_t>(StreamedMusic::kReadFrames));
    }
    check(music.expectedSeconds() >= 0.0);
  } catch (const CaptureError&) {
  } catch (const FramesError&) {
  }
  return 0;
}
