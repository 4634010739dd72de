#include "effect/FlashLimiter.h"

#include <algorithm>
#include <cmath>

#include "effect/FramePainter.h"

namespace morvek {

namespace {

constexpr int kLoudSteps = 255;  //!< levels 1/255 .. 255/255; 1/255 paints a black band

/// Share of rows top .. top + height - 1 that lie in first .. end - 1.
double coverOf(std::int32_t top, std::int32_t height, std::int32_t first, std::int32_t end) {
  const std::int32_t overlap = std::min(top + height, end) - std::max(top, first);
  return overlap > 0 ? static_cast<double>(overlap) / height : 0.0;
}

/// The mean (power 1) or mean square (power 2) of one noise pixel's luminance at each step.
std::array<double, 256> noiseMoments(int power) {
  // r mod 255 for r uniform over 0..32767: 0..127 come 129 times each, 128..254 128 times.
  const std::array<double, 256>& grey = greyLuminance();
  std::array<double, 256> table{};
  for (int step = 0; step < 256; ++step) {
    double sum = 0.0;
    for (std::uint32_t k = 0; k < 255; ++k) {
      const double light = grey[noiseGrey(k, flashLevel(step))];
      sum += (k < 128 ? 129.0 : 128.0) * (power == 1 ? light : light * light);
    }
    table[step] = sum / 32768.0;
  }
  return table;
}

/// The spread (standard deviation) of one noise pixel's luminance at each step.
const std::array<double, 256>& noisePixelSpread() {
  static const std::array<double, 256> table = [] {
    const std::array<double, 256> squares = noiseMoments(2);
    std::array<double, 256> spread{};
    for (int step = 0; step < 256; ++step) {
      spread[step] = std::sqrt(std::max(0.0, squares[step] - noiseBandLuminance()[step] * noiseBandLuminance()[step]));
    }
    return spread;
  }();
  return table;
}

/// A region's mean noise light keeps within this many of its spreads of the table's, frame after frame.
constexpr double kStraySpreads = 4.0;

int stepOf(float level) {
  int step = std::clamp(static_cast<int>(level * 255.0f), 1, kLoudSteps);
  while (step > 1 && flashLevel(step) > level) --step;
  return step;
}

}  // namespace

const std::array<double, 256>& noiseBandLuminance() {
  static const std::array<double, 256> table = noiseMoments(1);
  return table;
}

FlashLimiter::FlashLimiter(std::int32_t width, std::int32_t height, bool painMode, const std::uint32_t* picture,
                           std::int64_t ticksPerSecond)
    : height_(height),
      painMode_(painMode),
      ticksPerSecond_(ticksPerSecond),
      regions_(painMode ? FlashRegions::kCount : FlashRegions::kAcross),
      swings_(static_cast<std::size_t>(regions_)),
      rooms_(static_cast<std::size_t>(FlashRegions::kAcross)) {
  // The band runs across the whole width: a region row's share of it is the same at any width.
  const FlashRegions regions{width, height};
  const BandRows loud = loudBandRows(height);
  const BandRows bar = softBarRows(height);
  for (int row = 0; row < FlashRegions::kAcross; ++row) {
    loudCover_[row] = coverOf(regions.top(row), regions.regionHeight(), loud.start, loud.end);
    barCover_[row] = coverOf(regions.top(row), regions.regionHeight(), bar.start, bar.end);
  }
  setWidth(width, picture);
}

double noiseLightMargin(const FlashRegions& regions) {
  const double pixels = static_cast<double>(regions.regionWidth()) * regions.regionHeight();
  if (pixels >= kMarginRegionPixels) return kNoiseLightMargin;
  return std::min(kNoiseLightMargin * std::sqrt(kMarginRegionPixels / pixels), kWidestNoiseLightMargin);
}

void FlashLimiter::setWidth(std::int32_t width, const std::uint32_t* picture) {
  const FlashRegions regions{width, height_};
  const double margin = noiseLightMargin(regions);
  countedSwing_ = kFlashSwing - 2.0 * margin;
  farReach_ = 2.0 * margin;
  // A region of so few pixels that its noise would stray beyond the margin gets no brighter
  // noise than keeps within it; at the show's own size and wider, every level keeps within it.
  const double regionPixels = static_cast<double>(regions.regionWidth()) * regions.regionHeight();
  brightestLoudStep_ = kLoudSteps;
  while (brightestLoudStep_ > 1 &&
         kStraySpreads * noisePixelSpread()[brightestLoudStep_] / std::sqrt(regionPixels) > margin) {
    --brightestLoudStep_;
  }
  if (!painMode_) return;
  std::vector<std::uint32_t> shown(static_cast<std::size_t>(width) * height_);
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = greyPixel(picture[i] >> 2);
  pictureLight_ = regionLuminance(shown, regions);
}

FlashLimiter::Room FlashLimiter::roomOf(Swings& swings, std::int64_t tick) const {
  const std::int64_t windowStart = tick - ticksPerSecond_;  // a second back: ticks after it are in it
  while (swings.doneCount > 0 && swings.done[swings.doneFirst] <= windowStart) {
    swings.doneFirst = static_cast<std::uint8_t>((swings.doneFirst + 1) % swings.done.size());
    --swings.doneCount;
  }
  Room room;
  if (swings.phase == Swings::Phase::Start) return room;  // the first swing can be none but the first
  const int finished = swings.doneCount;
  const int inSecond = finished + (swings.farTick > windowStart ? 1 : 0);
  // Turning back starts a new swing; going on to the far extreme, or near it, dates the swing
  // under way now, which brings it back into this second if it had left.
  const bool mayTurn = inSecond < kFlashLimit;
  const bool mayGoOn = finished < kFlashLimit;
  if (swings.phase == Swings::Phase::Rising) {
    if (!mayTurn) room.above = swings.far - countedSwing_;
    if (!mayGoOn) room.below = swings.far - farReach_;
  } else {
    if (!mayTurn) room.below = swings.far + countedSwing_;
    if (!mayGoOn) room.above = swings.far + farReach_;
  }
  return room;
}

void FlashLimiter::update(Swings& swings, double light, std::int64_t tick) const {
  using Phase = Swings::Phase;
  if (!swings.any) {
    swings.any = true;
    swings.low = swings.high = light;
    return;
  }
  const auto turn = [&](Phase phase) {
    if (swings.phase != Phase::Start) {
      if (swings.doneCount == swings.done.size()) {
        swings.doneFirst = static_cast<std::uint8_t>((swings.doneFirst + 1) % swings.done.size());
        --swings.doneCount;
      }
      swings.done[(swings.doneFirst + swings.doneCount) % swings.done.size()] = swings.farTick;
      ++swings.doneCount;
    }
    swings.phase = phase;
    swings.far = light;
    swings.farTick = tick;
  };
  switch (swings.phase) {
    case Phase::Start:
      if (light - swings.low >= countedSwing_) {
        turn(Phase::Rising);
      } else if (swings.high - light >= countedSwing_) {
        turn(Phase::Falling);
      } else {
        swings.low = std::min(swings.low, light);
        swings.high = std::max(swings.high, light);
      }
      return;
    case Phase::Rising:
      if (light <= swings.far - countedSwing_) {
        turn(Phase::Falling);
        return;
      }
      if (light >= swings.far - farReach_) swings.farTick = tick;
      swings.far = std::max(swings.far, light);
      return;
    case Phase::Falling:
      if (light >= swings.far + countedSwing_) {
        turn(Phase::Rising);
        return;
      }
      if (light <= swings.far + farReach_) swings.farTick = tick;
      swings.far = std::min(swings.far, light);
      return;
  }
}

double FlashLimiter::rowLight(Kind kind, int step, int row) const {
  return kind == Kind::Loud ? loudCover_[row] * noiseBandLuminance()[step] : barCover_[row] * greyLuminance()[step];
}

double FlashLimiter::lightOf(Kind kind, int step, int region) const {
  const int row = painMode_ ? region / FlashRegions::kAcross : region;
  switch (kind) {
    case Kind::Loud:
    case Kind::Bar: return rowLight(kind, step, row);
    case Kind::Picture: return pictureLight_[region];
    case Kind::Black: return 0.0;
  }
  return 0.0;
}

bool FlashLimiter::allowsFixed(Kind kind) const {
  for (int region = 0; region < regions_; ++region) {
    const int row = painMode_ ? region / FlashRegions::kAcross : region;
    if (!rooms_[row].allows(lightOf(kind, 0, region))) return false;
  }
  return true;
}

std::pair<int, int> FlashLimiter::allowedSteps(Kind kind, int lastStep) const {
  // Light grows with the step in every region row, so each bound is one binary search.
  const auto underAll = [&](int step) {
    for (int row = 0; row < FlashRegions::kAcross; ++row) {
      if (!(rowLight(kind, step, row) < rooms_[row].below)) return false;
    }
    return true;
  };
  const auto overAll = [&](int step) {
    for (int row = 0; row < FlashRegions::kAcross; ++row) {
      if (!(rowLight(kind, step, row) > rooms_[row].above)) return false;
    }
    return true;
  };
  const int first = kind == Kind::Loud ? 1 : 0;
  int low = first;
  int high = lastStep + 1;  // first step that is not under all
  while (low < high) {
    const int middle = (low + high) / 2;
    if (underAll(middle)) low = middle + 1; else high = middle;
  }
  const int last = low - 1;
  low = first;
  high = lastStep + 1;  // first step that is over all
  while (low < high) {
    const int middle = (low + high) / 2;
    if (overAll(middle)) high = middle; else low = middle + 1;
  }
  return {low, last};
}

FramePlan FlashLimiter::planOf(Kind kind, int step, const FramePlan& wanted) const {
  switch (kind) {
    case Kind::Loud: return loudPlan(height_, flashLevel(step), wanted);
    case Kind::Bar: return softPlan(height_, step);
    case Kind::Picture: return softPlan(height_, kSoftGrey);
    case Kind::Black: return silentPlan(height_);
  }
  return wanted;
}

FramePlan FlashLimiter::limit(const FramePlan& wanted, std::int64_t tick) {
  // The room of a region row is that of its darkest-bound and brightest-bound region.
  std::fill(rooms_.begin(), rooms_.end(), Room{});
  for (int region = 0; region < regions_; ++region) {
    const Room room = roomOf(swings_[region], tick);
    Room& row = rooms_[painMode_ ? region / FlashRegions::kAcross : region];
    row.above = std::max(row.above, room.above);
    row.below = std::min(row.below, room.below);
  }

  Kind kind = Kind::Black;
  int step = 0;
  if (wanted.state == FrameState::LOUD) {
    kind = Kind::Loud;
    step = stepOf(wanted.level);
  } else if (wanted.state == FrameState::SOFT) {
    kind = painMode_ ? Kind::Picture : Kind::Bar;
    step = kSoftGrey;
  }

  bool found = false;
  if (kind == Kind::Loud || kind == Kind::Bar) {
    const auto [first, last] = allowedSteps(kind, kind == Kind::Loud ? brightestLoudStep_ : kSoftGrey);
    if (first <= last) {
      step = std::clamp(step, first, last);
      found = true;
    }
  } else {
    found = allowsFixed(kind);
  }
  if (!found) {
    // The last frame's kind can always be shown again: the same light starts no swing and
    // dates none later than it was. Within it, the step nearest the music's wish.
    const bool wantsMore = wanted.state == FrameState::LOUD;
    kind = lastKind_;
    step = lastStep_;
    if (kind == Kind::Loud || kind == Kind::Bar) {
      const auto [first, last] = allowedSteps(kind, kind == Kind::Loud ? brightestLoudStep_ : kSoftGrey);
      if (first <= last) step = wantsMore ? last : first;
    }
  }

  if (kind == Kind::Picture) {
    for (int region = 0; region < regions_; ++region) update(swings_[region], pictureLight_[region], tick);
  } else {
    // Every region of a row takes the same light.
    const int perRow = regions_ / FlashRegions::kAcross;
    for (int row = 0; row < FlashRegions::kAcross; ++row) {
      const double light = kind == Kind::Black ? 0.0 : rowLight(kind, step, row);
      for (int region = row * perRow; region < (row + 1) * perRow; ++region) update(swings_[region], light, tick);
    }
  }
  lastKind_ = kind;
  lastStep_ = step;
  return planOf(kind, step, wanted);
}

}  // namespace morvek
