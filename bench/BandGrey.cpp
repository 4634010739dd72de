// Reads the show's frames as raw BGR0 (ffmpeg -f rawvideo -pix_fmt bgr0) on standard input and
// prints, one line a frame, the mean grey of the LOUD band's rows whatever the frame shows.
// tools/measure-flash.sh sets a limited capture's line beside the same capture's without the limit.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "effect/FramePlan.h"

int main() {
  constexpr int kWidth = 1024;
  constexpr int kHeight = 768;
  constexpr int kTop = kHeight / 2 - morvek::kLoudAbove;
  constexpr int kBottom = kHeight / 2 + morvek::kLoudBelow;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
  while (std::fread(frame.data(), 1, frame.size(), stdin) == frame.size()) {
    std::uint64_t sum = 0;
    for (std::size_t i = static_cast<std::size_t>(kTop) * kWidth; i < static_cast<std::size_t>(kBottom) * kWidth; ++i) {
      sum += frame[i * 4];
    }
    std::printf("%.3f\n", static_cast<double>(sum) / (static_cast<double>(kWidth) * (kBottom - kTop)));
  }
  return 0;
}
