// The noise effect: frame states, band rows, grey levels and the fixed noise sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effect/NoiseEffect.h"
#include "picture/PictureBuffer.h"

namespace morvek {
namespace {

// Rows and columns in the tests are written for this frame size. With 1024 pixels a row, pixel
// (1023, 535) has index 535 * 1024 + 1023 = 548863.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Frame {
  // The filler is neither black nor a grey with three equal bytes, so a pixel that render leaves
  // unwritten fails the comparisons instead of passing as black.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0xDEADBEEF);
  std::uint32_t at(int x, int y) const { return pixels[x + y * kWidth]; }
};

/// One effect with its own buffers, so each test starts from the fixed seed.
struct Rig {
  // The effect gets raw pointers to the two buffers. Tests change spectrum and picture after
  // construction and the next render sees the change, so a Rig has to stay in place: a copy's
  // effect would still point into the buffers of the first one.
  explicit Rig(bool painMode = false) {
    // 7 and 256 share no factor, so 256 neighbouring pixels hold 256 different greys: 0, 7, 14 and
    // so on, with pixel 37 wrapping to 259 % 256 = 3.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i * 7 % 256);
    effect.init(kWidth, kHeight, painMode, spectrum.data(), picture.data());
  }
  Frame render() {
    Frame frame;
    effect.render(frame.pixels.data());
    return frame;
  }
  SpectrumBuffer spectrum{};
  PictureBuffer picture{};
  NoiseEffect effect;
};

/// Spreads `sum` over the ten loudness bins.
void setLoudness(SpectrumBuffer& spectrum, double sum) {
  // The bins are assigned, not added to, so a later call replaces the earlier loudness and a sum
  // of 0 clears it. Each tenth is rounded to float on its own, so the bins may add up to slightly
  // more or less than `sum`.
  for (int bin : kLoudnessBins) spectrum[bin] = static_cast<float>(sum / 10.0);
}

/// The rows in which any pixel differs from `grey`.
std::vector<int> rowsNotAll(const Frame& frame, std::uint32_t pixel) {
  // The break enters a row once, at its first differing pixel, and rows come in ascending order.
  // That is why callers may take front() and back() as the edges of a band; an empty result means
  // the whole frame has the one value.
  std::vector<int> rows;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (frame.at(x, y) != pixel) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

struct StateCase {
  const char* name;
  float loudBin;   // value of bin 10 (the other loudness bins stay 0)
  float softBin;   // value of bin 250
  FrameState expected;
};

class FrameStateTest : public ::testing::TestWithParam<StateCase> {};

// The state is worked out during render, so the plan is read after it.
TEST_P(FrameStateTest, ClassifiesByLoudnessThenBin250) {
  const StateCase& c = GetParam();
  Rig rig;
  rig.spectrum[10] = c.loudBin;
  rig.spectrum[kSoftBin] = c.softBin;
  rig.render();
  EXPECT_EQ(rig.effect.plan().state, c.expected);
}

// 0.01f is about 0.00999999978, so it does not exceed 0.01 and bin 250 decides. 0.0005f instead
// rounds to slightly more than 0.0005: a limit held as the double 0.0005 would turn the threshold
// case SOFT, so that limit needs float precision.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, FrameStateTest,
    ::testing::Values(StateCase{"all_zero", 0.0f, 0.0f, FrameState::SILENT},
                      StateCase{"loud_just_above", 0.0101f, 0.0f, FrameState::LOUD},
                      StateCase{"loud_ignores_bin_250", 0.5f, 0.9f, FrameState::LOUD},
                      StateCase{"soft_when_quiet", 0.0f, 0.001f, FrameState::SOFT},
                      StateCase{"soft_at_loudness_0_01", 0.01f, 0.001f, FrameState::SOFT},
                      StateCase{"level_capped_loud", 3.7f, 0.0f, FrameState::LOUD},
                      StateCase{"bin_250_at_threshold_is_silent", 0.0f, 0.0005f, FrameState::SILENT},
                      StateCase{"bin_250_just_above", 0.0f, 0.00050001f, FrameState::SOFT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NoiseEffect, ComparesTheExactSumNotItsFloatRounding) {
  // 0.01f lies just below 0.01; adding 3e-10 lifts the exact sum above 0.01 while
  // the sum still rounds to 0.01f as a float.
  Rig rig;
  rig.spectrum[10] = 0.01f;
  rig.render();
  EXPECT_EQ(rig.effect.plan().state, FrameState::SILENT);
  // Neighbouring floats near 0.01 are about 9.3e-10 apart, so 3e-10 is less than half a step and
  // vanishes in a float sum. In double the sum is about 0.0100000000765, which is over the limit.
  rig.spectrum[20] = 3e-10f;
  rig.render();
  EXPECT_EQ(rig.effect.plan().state, FrameState::LOUD);
  EXPECT_EQ(rig.effect.plan().level, 0.01f);
}

// The rig's picture is mostly not black, so picture mode passes here only if silence hides the
// picture too.
TEST(NoiseEffect, SilentFrameIsBlackInBothModes) {
  for (bool painMode : {false, true}) {
    Rig rig(painMode);
    const Frame frame = rig.render();
    EXPECT_TRUE(rowsNotAll(frame, 0).empty()) << "painMode " << painMode;
  }
}

TEST(NoiseEffect, SoftFrameDrawsA60RowBarAtGrey222) {
  Rig rig;
  rig.spectrum[kSoftBin] = 0.001f;
  const Frame frame = rig.render();
  for (int y = 0; y < kHeight; ++y) {
    const std::uint32_t expected = (y >= 339 && y <= 398) ? 0x00DEDEDEu : 0u;
    // Steps of 37 end at column 999, so the last column gets a check of its own.
    for (int x = 0; x < kWidth; x += 37) ASSERT_EQ(frame.at(x, y), expected) << x << "," << y;
    ASSERT_EQ(frame.at(kWidth - 1, y), expected) << "row " << y;
  }
}

TEST(NoiseEffect, SoftFrameInPictureModeShowsPictureAtQuarterBrightness) {
  Rig rig(true);
  rig.picture[0] = 255;
  rig.picture[1] = 3;
  rig.spectrum[kSoftBin] = 0.001f;
  const Frame frame = rig.render();
  // 255 >> 2 is 63, or 0x3F, in all three colour bytes, while 3 >> 2 drops to 0: the division
  // rounds down.
  EXPECT_EQ(frame.at(0, 0), 0x003F3F3Fu);
  EXPECT_EQ(frame.at(1, 0), 0u);
  // A step of 997 is 27 short of a row, so the samples drift through the columns instead of
  // staying in one.
  for (std::size_t i = 2; i < rig.picture.size(); i += 997) {
    ASSERT_EQ(frame.pixels[i], (rig.picture[i] >> 2) * 0x010101u) << i;
  }
}

TEST(NoiseEffect, LoudFrameFillsRows202To535WithNoise) {
  Rig rig;
  setLoudness(rig.spectrum, 3.7);
  const Frame frame = rig.render();
  // The sum of 3.7 is capped at 1, so the greys below are the unscaled r mod 255.
  EXPECT_EQ(rig.effect.plan().level, 1.0f);
  const std::vector<int> rows = rowsNotAll(frame, 0);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 202);
  EXPECT_EQ(rows.back(), 535);
  std::uint32_t brightest = 0;
  for (int y = 202; y <= 535; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t pixel = frame.at(x, y);
      const std::uint32_t grey = pixel & 0xFF;
      ASSERT_EQ(pixel, grey * 0x010101u);
      brightest = std::max(brightest, grey);
    }
  }
  EXPECT_EQ(brightest, 254u);  // r mod 255 never reaches 255
}

TEST(NoiseEffect, FaintLoudFrameIsANearlyBlackBand) {
  Rig rig;
  setLoudness(rig.spectrum, 0.0101);
  const Frame frame = rig.render();
  std::uint32_t brightest = 0;
  for (std::uint32_t pixel : frame.pixels) brightest = std::max(brightest, pixel & 0xFF);
  // The brightest noise value gives 254 * 0.0101 = 2.57, which is cut to 2, not rounded to 3.
  EXPECT_EQ(brightest, 2u);
}

TEST(NoiseEffect, LoudFrameInPictureModeEqualsNormalMode) {
  Rig normal(false);
  Rig picture(true);
  setLoudness(normal.spectrum, 0.4);
  setLoudness(picture.spectrum, 0.4);
  // Both rigs start from the same seed, so equal frames show that a loud frame takes nothing from
  // the picture and that the mode does not shift the noise.
  EXPECT_EQ(normal.render().pixels, picture.render().pixels);
}

/// The noise sequence, written out independently: painting runs from the last
/// pixel to the first, one generator step per band pixel.
std::vector<std::uint32_t> independentLoudFrame(std::uint32_t& state, double level) {
  std::vector<std::uint32_t> pixels(kWidth * kHeight, 0);
  for (int index = kWidth * kHeight - 1; index >= 0; --index) {
    const int row = index / kWidth;
    // Rows outside the band are skipped before the generator steps; stepping for them too would
    // shift the noise of the pixels that follow.
    if (row < 202 || row > 535) continue;
    // Unsigned arithmetic wraps at 2^32, which the sequence relies on. From state 1 the first step
    // gives 2745024, whose upper bits are 41, so at level 1 the bottom right pixel of the band is
    // 0x292929.
    state = state * 214013u + 2531011u;
    const std::uint32_t r = (state >> 16) & 0x7FFF;
    const auto grey = static_cast<std::uint32_t>((r % 255) * level);
    pixels[index] = grey | grey << 8 | grey << 16;
  }
  return pixels;
}

TEST(NoiseEffect, FirstLoudFramesFollowTheFixedSeed) {
  Rig rig;
  std::uint32_t state = 1;
  const float levels[] = {1.0f, 0.25f, 0.6180339f};
  for (float level : levels) {
    setLoudness(rig.spectrum, 0.0);
    // One bin carries the whole level, so the sum is exactly this float, without the rounding of
    // ten separate tenths.
    rig.spectrum[10] = level;
    const Frame frame = rig.render();
    ASSERT_EQ(frame.pixels, independentLoudFrame(state, rig.effect.plan().level)) << level;
  }
  // Equal end states show that the effect took no extra steps, which equal pixels alone would miss
  // if they came after the last one painted.
  EXPECT_EQ(rig.effect.generator().state(), state);
}

TEST(NoiseEffect, QuietFramesDoNotAdvanceTheGenerator) {
  Rig rig;
  rig.spectrum[kSoftBin] = 0.001f;
  rig.render();
  // The soft bar uses no random numbers, so a quiet passage between loud ones leaves the noise
  // sequence where it stood.
  EXPECT_EQ(rig.effect.generator().state(), NoiseGenerator::kSeed);
}

TEST(NoiseEffect, EveryPixelIsRewrittenEachFrame) {
  Rig rig;
  Frame frame;  // starts full of 0xDEADBEEF
  rig.effect.render(frame.pixels.data());
  EXPECT_TRUE(rowsNotAll(frame, 0).empty());
}

}  // namespace
}  // namespace morvek
