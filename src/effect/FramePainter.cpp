/*
 * Fills a frame backwards, so the generator's first value lands at the right end of the band's
 * lowest row. Pixels outside the band take no generator step.
 */
#include "effect/FramePainter.h"

namespace morvek {

void paintFrameReference(const PaintJob& job, NoiseGenerator& generator) {
  const FramePlan& plan = job.plan;
  const bool noise = plan.level != 0.0f;
  const bool wholePicture = job.painMode && !noise;

  for (std::int32_t y = job.height - 1; y >= 0; --y) {
    for (std::int32_t x = job.width - 1; x >= 0; --x) {
      const std::int32_t index = x + y * job.width;
      std::uint32_t grey = 0;
      if (wholePicture) {
        // Two bits off leaves a quarter of the brightness: 255 becomes 63.
        grey = plan.pictureOn != 0.0f ? job.picture[index] >> 2 : 0;
      } else if (y >= plan.bandStart && y < plan.bandEnd) {
        grey = noise ? noiseGrey(generator.next(), plan.level) : static_cast<std::uint32_t>(plan.bandGrey);
      }
      job.pixels[index] = greyPixel(grey);
    }
  }
}

}  // namespace morvek
