/*
 * Turns each frame into the mean relative luminance of 121 half-overlapping regions and counts,
 * per region, the large swings of that light within one second. addFrame reduces the pixels
 * through regionLuminance and passes the means to addRegions, which gives each region's value to
 * its own TransitionFinder under one shared frame number. report and worstPerRegion take the dates
 * those finders hold and slide a one-second window over them. Neither changes any state, so both
 * can be called between frames. The counting relies on frames arriving in time order.
 */
#include "effect/FlashMeasure.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "effect/FramePainter.h"

namespace morvek {

// The curve has two pieces: 10 / 255 = 0.039 takes the straight one, 11 / 255 = 0.043 the power.
double linearChannel(std::uint32_t value) {
  const double c = static_cast<double>(value) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

namespace {

std::array<double, 256> linearTable() {
  std::array<double, 256> table{};
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = linearChannel(v);
  return table;
}

std::array<double, 256> greyTable() {
  std::array<double, 256> table{};
  for (std::uint32_t v = 0; v < 256; ++v) {
    // The product copies v into all three channels: 0x80 becomes 0x808080.
    table[v] = relativeLuminance(v * 0x010101u);
  }
  return table;
}

}  // namespace

namespace {

const std::array<double, 256>& linearChannels() {
  static const std::array<double, 256> table = linearTable();
  return table;
}

// The top byte is ignored, and the weights add up to 1, so white gives 1.
double luminanceOf(std::uint32_t pixel, const std::array<double, 256>& linear) {
  return 0.2126 * linear[(pixel >> 16) & 0xFFu] + 0.7152 * linear[(pixel >> 8) & 0xFFu] + 0.0722 * linear[pixel & 0xFFu];
}

}  // namespace

double relativeLuminance(std::uint32_t pixel) { return luminanceOf(pixel, linearChannels()); }

const std::array<double, 256>& greyLuminance() {
  static const std::array<double, 256> table = greyTable();
  return table;
}

std::array<double, FlashRegions::kCount> regionLuminance(std::span<const std::uint32_t> pixels,
                                                          const FlashRegions& regions) {
  const std::int32_t width = regions.width;
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(regions.height));
  const std::int32_t regionWidth = regions.regionWidth();
  const std::int32_t regionHeight = regions.regionHeight();

  // Per row, the light of each region's columns; then per region, those of its rows.
  std::vector<double> rowSums(static_cast<std::size_t>(regions.height) * FlashRegions::kAcross);
  // prefix[x] holds the light of the pixels left of x, so a region's share of a row is one
  // subtraction, however much the regions overlap.
  std::vector<double> prefix(static_cast<std::size_t>(width) + 1);
  const std::array<double, 256>& linear = linearChannels();
  const std::array<double, 256>& grey = greyLuminance();
  for (std::int32_t y = 0; y < regions.height; ++y) {
    const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      // The show's pixels are grey, and a grey's luminance is one look-up (the same value).
      const std::uint32_t pixel = row[x];
      const bool isGrey = pixel == greyPixel(pixel & 0xFFu);
      prefix[x + 1] = prefix[x] + (isGrey ? grey[pixel & 0xFFu] : luminanceOf(pixel, linear));
    }
    for (int column = 0; column < FlashRegions::kAcross; ++column) {
      // The last region ends at or before the frame's edge: at width 1024 regions are 170 wide and
      // 85 apart, so it covers 850..1019 and the last 4 columns belong to none.
      const std::int32_t left = regions.left(column);
      rowSums[static_cast<std::size_t>(y) * FlashRegions::kAcross + column] = prefix[left + regionWidth] - prefix[left];
    }
  }

  std::array<double, FlashRegions::kCount> means{};
  // Width and height must each be at least 6, or the area is 0 and the means are not numbers.
  const double area = static_cast<double>(regionWidth) * regionHeight;
  for (int row = 0; row < FlashRegions::kAcross; ++row) {
    for (int column = 0; column < FlashRegions::kAcross; ++column) {
      double sum = 0.0;
      for (std::int32_t y = regions.top(row); y < regions.top(row) + regionHeight; ++y) {
        sum += rowSums[static_cast<std::size_t>(y) * FlashRegions::kAcross + column];
      }
      means[column + row * FlashRegions::kAcross] = sum / area;
    }
  }
  return means;
}

void TransitionFinder::add(std::int64_t frame, double luminance) {
  if (!any_) {
    any_ = true;
    low_ = high_ = luminance;
    return;
  }
  switch (phase_) {
    case Phase::Start:
      // The first extreme is confirmed by the first swing away from it.
      if (luminance - low_ >= kFlashSwing) {
        phase_ = Phase::Rising;
        from_ = low_;
      } else if (high_ - luminance >= kFlashSwing) {
        phase_ = Phase::Falling;
        from_ = high_;
      } else {
        // low_ and high_ stay less than kFlashSwing apart here, so the two tests above can never
        // both hold.
        low_ = std::min(low_, luminance);
        high_ = std::max(high_, luminance);
        return;
      }
      far_ = luminance;
      farFrame_ = frame;
      return;
    case Phase::Rising:
    case Phase::Falling: {
      const bool rising = phase_ == Phase::Rising;
      // Strictly beyond: a plateau keeps the date of its first frame. For 0.0, 0.5, 0.45, 0.35 in
      // frames 0..3, 0.45 changes nothing, and 0.35 finishes the rise, dated 1, and starts a fall
      // dated 3.
      if (rising ? luminance > far_ : luminance < far_) {
        far_ = luminance;
        farFrame_ = frame;
      } else if (std::abs(far_ - luminance) >= kFlashSwing) {
        // Back from the far extreme by a swing: it is confirmed, and the next swing starts from it.
        if (std::min(from_, far_) < kFlashDarkerBelow) done_.push_back(farFrame_);
        // Even a swing too bright to be recorded turns the phase, since its far extreme is where
        // the next one starts.
        phase_ = rising ? Phase::Falling : Phase::Rising;
        from_ = far_;
        far_ = luminance;
        farFrame_ = frame;
      }
      return;
    }
  }
}

std::vector<std::int64_t> TransitionFinder::transitions() const {
  // The swing under way goes into a copy only, as add may still move its date.
  std::vector<std::int64_t> dates = done_;
  if (phase_ != Phase::Start && std::min(from_, far_) < kFlashDarkerBelow) dates.push_back(farFrame_);
  return dates;
}

// Needs ascending dates and a window of at least 1, or first would run past last. With a window of
// 30, dates 0 and 29 share one, 0 and 30 do not.
int mostInAnyWindow(std::span<const std::int64_t> dates, std::int64_t windowFrames) {
  int most = 0;
  std::size_t first = 0;
  for (std::size_t last = 0; last < dates.size(); ++last) {
    while (dates[last] - dates[first] >= windowFrames) ++first;
    most = std::max(most, static_cast<int>(last - first + 1));
  }
  return most;
}

FlashMeasure::FlashMeasure(FlashRegions regions, std::int64_t framesPerSecond)
    : regions_(regions), window_(std::max<std::int64_t>(1, framesPerSecond)) {}

void FlashMeasure::addFrame(std::span<const std::uint32_t> pixels) {
  const std::array<double, FlashRegions::kCount> means = regionLuminance(pixels, regions_);
  addRegions(means);
}

void FlashMeasure::addRegions(std::span<const double, FlashRegions::kCount> luminance) {
  for (int region = 0; region < FlashRegions::kCount; ++region) finders_[region].add(frames_, luminance[region]);
  // Advanced only after all regions are fed, so their dates agree.
  ++frames_;
}

std::array<int, FlashRegions::kCount> FlashMeasure::worstPerRegion() const {
  std::array<int, FlashRegions::kCount> worst{};
  for (int region = 0; region < FlashRegions::kCount; ++region) {
    worst[region] = mostInAnyWindow(finders_[region].transitions(), window_);
  }
  return worst;
}

FlashReport FlashMeasure::report() const {
  FlashReport report;
  // Rounds up: 61 frames at a window of 30 are 3 seconds.
  report.seconds = (frames_ + window_ - 1) / window_;
  std::vector<bool> over(static_cast<std::size_t>(report.seconds), false);
  for (const TransitionFinder& finder : finders_) {
    const std::vector<std::int64_t> dates = finder.transitions();
    report.worstWindow = std::max(report.worstWindow, mostInAnyWindow(dates, window_));
    // A window starting at s holds dates[i] .. dates[i + kFlashLimit] exactly when
    // dates[i + kFlashLimit] - window < s <= dates[i]; the seconds those starts fall in are over.
    for (std::size_t i = 0; i + kFlashLimit < dates.size(); ++i) {
      const std::int64_t latestStart = dates[i];
      // With a window of 30, dates[i] = 35 and the sixth after it 50, starts 21..35 hold all
      // seven, which marks seconds 0 and 1.
      const std::int64_t earliestStart = std::max<std::int64_t>(0, dates[i + kFlashLimit] - window_ + 1);
      for (std::int64_t second = earliestStart / window_; second <= latestStart / window_; ++second) {
        // Dates too far apart leave no valid start, yet both ends can fall in the same second, so
        // the loop still runs and this test is needed.
        if (earliestStart <= latestStart) over[static_cast<std::size_t>(second)] = true;
      }
    }
  }
  report.secondsOver = static_cast<int>(std::count(over.begin(), over.end(), true));
  return report;
}

}  // namespace morvek
