/*
 * Copies the fixed-size grey show into its area of an 8-bit plane through one libswscale context,
 * which the constructor sets up for that pair of sizes and each scale() call reuses.
 */
#include "capture/ShowScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include "capture/CaptureError.h"

namespace morvek {

struct ShowScaler::Context {
  struct Freer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
  };
  std::unique_ptr<SwsContext, Freer> scaler;
};

ShowScaler::ShowScaler(FrameSize frame) : area_(showAreaIn(frame)), context_(std::make_unique<Context>()) {
  context_->scaler.reset(sws_getContext(kShowFrameSize.width, kShowFrameSize.height, AV_PIX_FMT_GRAY8, area_.width,
                                        area_.height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr));
  if (!context_->scaler) {
    throw CaptureError("cannot scale the show to " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
  }
}

ShowScaler::~ShowScaler() = default;

void ShowScaler::scale(const std::uint8_t* show, std::uint8_t* frame, std::ptrdiff_t frameStride) const {
  const std::uint8_t* const source[] = {show, nullptr, nullptr, nullptr};
  const int sourceStride[] = {kShowFrameSize.width, 0, 0, 0};
  // Points at the area's top left pixel, one byte per pixel: with a stride of 1920, y 10 and x 240
  // give byte 19440.
  std::uint8_t* const destination[] = {frame + area_.y * frameStride + area_.x, nullptr, nullptr, nullptr};
  // The stride is the whole frame's, not the area's width, so each row skips the bars beside it.
  const int destinationStride[] = {static_cast<int>(frameStride), 0, 0, 0};
  sws_scale(context_->scaler.get(), source, sourceStride, 0, kShowFrameSize.height, destination, destinationStride);
}

}  // namespace morvek
