// The page video's frames hold the sound the next frame hears, never the music: a 10-minute track needs no more
// memory than a 1-minute one. At one frame a second, so that ten minutes take seconds.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "web/video/PageFrames.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kPieceFrames = 4096;  // about what one decoded piece of music holds

struct TrackRun {
  int frames = 0;
  std::size_t peakHeap = 0;  //!< bytes allocated at most, all the while
};

TrackRun renderTrack(int seconds) {
  TrackRun run;
  const auto close = [](morvek::PageFrames* frames) { morvekFramesClose(frames); };
  const std::unique_ptr<morvek::PageFrames, decltype(close)> frames(morvekFramesOpen(1024, 768, 1, 1, 0, 0, 0, "1"), close);
  EXPECT_NE(frames, nullptr);
  const std::int64_t total = std::int64_t{seconds} * kSampleRate;
  std::int64_t pushed = 0;
  std::uint32_t noise = 26;
  for (;;) {
    const int result = morvekFramesNext(frames.get());
    if (result == kNoMoreFrames) break;
    EXPECT_NE(result, kFramesFailed) << morvekFramesError(frames.get());
    if (result == kFramesFailed) break;
    if (result == kFrameMade) {
      ++run.frames;
    } else if (pushed == total) {
      morvekFramesSoundEnded(frames.get());
    } else {
      const int count = static_cast<int>(std::min<std::int64_t>(kPieceFrames, total - pushed));
      float* sound = morvekFramesSoundSpace(frames.get(), count);
      for (int i = 0; i < 2 * count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        sound[i] = static_cast<float>(static_cast<std::int32_t>(noise)) / 4.0e9f;
      }
      morvekFramesSoundPushed(frames.get(), count);
      pushed += count;
    }
    run.peakHeap = std::max(run.peakHeap, static_cast<std::size_t>(mallinfo().uordblks));
  }
  return run;
}

TEST(PageFramesMemory, TenMinutesOfMusicNeedNoMoreMemoryThanOne) {
  const TrackRun minute = renderTrack(60);
  const TrackRun tenMinutes = renderTrack(600);
  EXPECT_EQ(minute.frames, 60);
  EXPECT_EQ(tenMinutes.frames, 600);
  // The music itself is 21 MB a minute as stereo floats; what the frames hold must not grow with it.
  EXPECT_LT(tenMinutes.peakHeap, minute.peakHeap + (1u << 20)) << minute.peakHeap << " against " << tenMinutes.peakHeap;
}

}  // namespace
