// The show's scaling picks the very pixels libswscale's point mode picks: a video of any size has
// the bytes FFmpeg's own scaler would give it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "frames/ShowScaler.h"

namespace morvek {
namespace {

// Gives the reference picture: the whole show scaled to the area's width and height by libswscale.
// The area's position plays no part, so the result is packed, with rows exactly area.width bytes
// long.
std::vector<std::uint8_t> scaledByLibswscale(const std::vector<std::uint8_t>& show, const PictureArea& area) {
  struct Freer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
  };
  const std::unique_ptr<SwsContext, Freer> scaler(sws_getContext(kShowFrameSize.width, kShowFrameSize.height,
                                                                 AV_PIX_FMT_GRAY8, area.width, area.height,
                                                                 AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr));
  EXPECT_NE(scaler, nullptr);
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(area.width) * area.height);
  // libswscale takes up to four planes. Grey has one, so the other pointers are null and their
  // strides zero.
  const std::uint8_t* const source[] = {show.data(), nullptr, nullptr, nullptr};
  const int sourceStride[] = {kShowFrameSize.width, 0, 0, 0};
  std::uint8_t* const destination[] = {scaled.data(), nullptr, nullptr, nullptr};
  const int destinationStride[] = {area.width, 0, 0, 0};
  // The show goes in as a single slice, from row 0 over its full height, so one call yields the
  // whole picture.
  sws_scale(scaler.get(), source, sourceStride, 0, kShowFrameSize.height, destination, destinationStride);
  return scaled;
}

class ShowScalerReference : public testing::TestWithParam<FrameSize> {};

TEST_P(ShowScalerReference, PicksThePixelsOfLibswscalesPointMode) {
  std::vector<std::uint8_t> show(static_cast<std::size_t>(kShowFrameSize.width) * kShowFrameSize.height);
  // Noise makes neighbouring pixels differ almost everywhere, so picking a pixel one column or row
  // off is noticed, which a flat picture would hide. The fixed seed gives the same noise in each
  // run, so a failure can be repeated.
  std::mt19937 random(26);
  for (std::uint8_t& level : show) level = static_cast<std::uint8_t>(random());
  const ShowScaler scaler(GetParam());
  const PictureArea area{0, 0, scaler.area().width, scaler.area().height};
  // The area alone, at the frame's corner: only the sampling is compared here.
  std::vector<std::uint8_t> ours(static_cast<std::size_t>(area.width) * area.height);
  // The scaler places the picture somewhere inside the frame, so the loops below cut it out: pixel
  // (x, y) of the area lies at row placed.y + y and column placed.x + x of a frame whose stride is
  // its own width.
  const PictureArea& placed = scaler.area();
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(GetParam().width) * GetParam().height);
  scaler.scale(show.data(), frame.data(), GetParam().width);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      ours[static_cast<std::size_t>(y) * area.width + x] =
          frame[static_cast<std::size_t>(placed.y + y) * GetParam().width + placed.x + x];
    }
  }
  EXPECT_EQ(ours, scaledByLibswscale(show, area));
}

// The sizes include a square, an upright frame and a tiny one beside the common video sizes, so
// the ratio between show and output is often not a whole number and the rounding of the sampling
// position matters.
INSTANTIATE_TEST_SUITE_P(Sizes, ShowScalerReference,
                         testing::Values(FrameSize{1280, 720}, FrameSize{1920, 1080}, FrameSize{2560, 1440},
                                         FrameSize{3840, 2160}, FrameSize{640, 640}, FrameSize{1000, 768},
                                         FrameSize{16, 16}, FrameSize{102, 100}, FrameSize{1026, 770},
                                         FrameSize{4094, 3070}, FrameSize{1920, 1000}, FrameSize{800, 1000}));

}  // namespace
}  // namespace morvek
