// libFuzzer target: the picture files put behind the band (JPEG through libjpeg-turbo, PNG through
// libpng, WebP through libwebp), decoded, then scaled to cover a small frame.
//
// What must hold for every input, besides the sanitizers finding no fault and the run's memory
// bound holding (pictures are refused by their size before any pixel is allocated):
// - either a picture or a problem, never both and never neither;
// - a picture has sides within the limits and exactly width * height pixels, each 0x00RRGGBB;
// - it covers a frame of another shape with exactly that frame's pixels, each 0x00RRGGBB.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "backdrop/CoverScaling.h"
#include "backdrop/PictureFile.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

bool isPixel(std::uint32_t value) { return value <= 0xFFFFFFu; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const morvek::PictureReading reading = morvek::decodePictureFile(std::span(data, size));
  require(reading.picture.has_value() != !reading.problem.empty());
  if (!reading.picture) return 0;
  const morvek::Picture& picture = *reading.picture;
  require(picture.width > 0 && picture.height > 0);
  require(picture.width <= morvek::kMaxPictureSide && picture.height <= morvek::kMaxPictureSide);
  require(static_cast<std::int64_t>(picture.width) * picture.height <= morvek::kMaxPicturePixels);
  require(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height);
  require(std::all_of(picture.pixels.begin(), picture.pixels.end(), isPixel));
  // Small, so that a large picture costs its decoding and not a large frame.
  const morvek::Picture covered = morvek::coverScaled(picture, 12, 7);
  require(covered.width == 12 && covered.height == 7 && covered.pixels.size() == 84);
  require(std::all_of(covered.pixels.begin(), covered.pixels.end(), isPixel));
  return 0;
}
