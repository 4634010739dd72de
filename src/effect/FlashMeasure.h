/// @file FlashMeasure.h
/// @brief The measure of large-area flashes: region luminance, frame by frame, and its transitions per second.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace morvek {

/// A swing counts when it spans at least this much relative luminance...
constexpr double kFlashSwing = 0.1;
/// ...and its darker side lies below this.
constexpr double kFlashDarkerBelow = 0.8;
/// At most this many transitions (three flashes) of one region within one second.
constexpr int kFlashLimit = 6;

/// WCAG 2.x relative luminance of an 8-bit sRGB channel value, linearised.
double linearChannel(std::uint32_t value);

/// Relative luminance of a 0x00RRGGBB pixel: 0.2126 R + 0.7152 G + 0.0722 B, each linear.
double relativeLuminance(std::uint32_t pixel);

/// Relative luminance of every grey level 0..255.
const std::array<double, 256>& greyLuminance();

/// The regions whose light is followed: a sixth of the frame by a sixth, placed every half region
/// across and down, 11 by 11. A pattern finer than a region (the noise) averages out inside it; a
/// band that lights up as a whole does not.
struct FlashRegions {
  static constexpr int kAcross = 11;  //!< regions per row and per column
  static constexpr int kCount = kAcross * kAcross;

  std::int32_t width = 0;
  std::int32_t height = 0;

  std::int32_t regionWidth() const { return width / 6; }
  std::int32_t regionHeight() const { return height / 6; }
  std::int32_t left(int column) const { return column * (regionWidth() / 2); }
  std::int32_t top(int row) const { return row * (regionHeight() / 2); }
};

/// Mean relative luminance of each region of one frame, region (column, row) at column + row * 11.
/// Reads every pixel: this is the plain reference, for checks and reports, not for the show.
std::array<double, FlashRegions::kCount> regionLuminance(std::span<const std::uint32_t> pixels,
                                                          const FlashRegions& regions);

/// Finds the transitions in one region's series of mean luminance, one value at a time.
/// A transition is a swing of at least kFlashSwing from one extreme to the next opposite one,
/// with the darker side below kFlashDarkerBelow. An extreme is confirmed once the series has come
/// back from it by kFlashSwing, so jitter smaller than that neither splits a swing nor counts as
/// one. A transition is dated at the frame where its far extreme is reached.
class TransitionFinder {
 public:
  void add(std::int64_t frame, double luminance);
  /// Dates of the transitions so far, the swing still under way included (its far extreme may
  /// yet move on).
  std::vector<std::int64_t> transitions() const;

 private:
  enum class Phase { Start, Rising, Falling };
  Phase phase_ = Phase::Start;
  bool any_ = false;
  double low_ = 0.0;    //!< Start: the lowest value so far
  double high_ = 0.0;   //!< Start: the highest value so far
  double from_ = 0.0;   //!< the confirmed extreme the swing under way left
  double far_ = 0.0;    //!< the far extreme of the swing under way, so far
  std::int64_t farFrame_ = 0;
  std::vector<std::int64_t> done_;  //!< dates of the finished, counting transitions
};

/// The most transitions in any window of `windowFrames` consecutive frames, among `dates` (sorted).
int mostInAnyWindow(std::span<const std::int64_t> dates, std::int64_t windowFrames);

/// What the measure found over a whole video.
struct FlashReport {
  int worstWindow = 0;     //!< most transitions of one region within any one-second window
  int secondsOver = 0;     //!< seconds in which a one-second window starts that holds more than kFlashLimit
  std::int64_t seconds = 0;  //!< seconds begun, the last partial one included
  bool withinLimit() const { return worstWindow <= kFlashLimit; }
};

/// The measure over a video, fed frame by frame.
class FlashMeasure {
 public:
  /// `framesPerSecond` is the window: a frame rate that is not whole rounds up, to the frames a
  /// second can hold.
  FlashMeasure(FlashRegions regions, std::int64_t framesPerSecond);

  void addFrame(std::span<const std::uint32_t> pixels);
  /// Feeds one frame already reduced to its regions' mean luminance.
  void addRegions(std::span<const double, FlashRegions::kCount> luminance);

  FlashReport report() const;
  /// The most transitions of each region within any window, for the regions' own picture.
  std::array<int, FlashRegions::kCount> worstPerRegion() const;

 private:
  FlashRegions regions_;
  std::int64_t window_;
  std::int64_t frames_ = 0;
  std::array<TransitionFinder, FlashRegions::kCount> finders_;
};

}  // namespace morvek
