// Reads the show's frames as raw BGR0 (ffmpeg -f rawvideo -pix_fmt bgr0) on standard input and
// prints one line per frame: its index, its state as the picture shows it, the band's mean grey
// and whether the noise sits at the cap. tools/measure-gain.sh sums these lines up.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "effect/FramePlan.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kHalf = kHeight / 2;
constexpr int kLoudTop = kHalf - morvek::kLoudAbove;     // first row of the loud band
constexpr int kLoudBottom = kHalf + morvek::kLoudBelow;  // first row after it
constexpr int kSoftTop = kHalf - morvek::kSoftAbove;
/// The noise is (r mod 255) * level truncated, so 254 appears only at level 1: the cap.
constexpr std::uint8_t kGreyAtCap = 254;

}  // namespace

int main() {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::printf("frame state band_mean at_cap\n");
  for (long index = 0; std::fread(frame.data(), 1, frame.size(), stdin) == frame.size(); ++index) {
    auto grey = [&](int x, int y) { return frame[(static_cast<std::size_t>(y) * kWidth + x) * 4]; };
    // Only a LOUD frame lights the rows above the soft bar (outside picture mode).
    bool loud = false;
    for (int y = kLoudTop; y < kSoftTop && !loud; ++y) {
      for (int x = 0; x < kWidth && !loud; ++x) loud = grey(x, y) != 0;
    }
    std::uint64_t sum = 0;
    std::uint8_t brightest = 0;
    for (int y = kLoudTop; y < kLoudBottom; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        sum += grey(x, y);
        brightest = std::max(brightest, grey(x, y));
      }
    }
    const bool soft = !loud && grey(kWidth / 2, kHalf) != 0;
    const double mean = static_cast<double>(sum) / (static_cast<double>(kWidth) * (kLoudBottom - kLoudTop));
    std::printf("%ld %s %.2f %d\n", index, loud ? "LOUD" : soft ? "SOFT" : "SILENT", loud ? mean : 0.0,
                loud && brightest == kGreyAtCap ? 1 : 0);
  }
  return 0;
}
