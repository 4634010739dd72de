// The noise effect at the widths of other screens: the same rows, the band across the whole width,
// the noise in the same order, and the picture at its own scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/NoiseEffect.h"
#include "picture/FramedPicture.h"
#include "picture/PictureBuffer.h"

namespace morvek {
namespace {

/// One effect at `width`, with a picture whose every column differs, fed a spectrum by the test.
struct WideRig {
  WideRig(std::int32_t width, bool painMode) : width(width) {
    for (std::size_t i = 0; i < picture->size(); ++i) (*picture)[i] = static_cast<std::uint32_t>((i * 7 + i / 1024) % 256);
    framed = framedPicture(*picture, width);
    effect.init(width, kFrameHeight, painMode, spectrum.data(), framed.data());
  }
  std::vector<std::uint32_t> render() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * kFrameHeight, 0xDEADBEEFu);
    effect.render(pixels.data());
    return pixels;
  }
  std::int32_t width;
  SpectrumBuffer spectrum{};
  std::unique_ptr<PictureBuffer> picture = std::make_unique<PictureBuffer>();
  std::vector<std::uint32_t> framed;
  NoiseEffect effect;
};

/// The noise written out independently at any width: from the last pixel to the first, one
/// generator step per pixel of rows 202 .. 535.
std::vector<std::uint32_t> independentLoudFrame(std::int32_t width, std::uint32_t& state, double level) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * kFrameHeight, 0);
  for (std::int64_t index = static_cast<std::int64_t>(pixels.size()) - 1; index >= 0; --index) {
    const std::int64_t row = index / width;
    if (row < 202 || row > 535) continue;
    state = state * 214013u + 2531011u;
    const auto grey = static_cast<std::uint32_t>(static_cast<double>(((state >> 16) & 0x7FFF) % 255) * level);
    pixels[static_cast<std::size_t>(index)] = grey * 0x010101u;
  }
  return pixels;
}

class EffectWidth : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(EffectWidth, LoudFramesFollowTheFixedSeedAcrossTheWholeWidth) {
  WideRig rig(GetParam(), false);
  std::uint32_t state = NoiseGenerator::kSeed;
  for (float level : {1.0f, 0.6180339f}) {
    rig.spectrum[10] = level;
    ASSERT_EQ(rig.render(), independentLoudFrame(rig.width, state, level)) << level;
  }
  EXPECT_EQ(rig.effect.generator().state(), state);
}

TEST_P(EffectWidth, SoftBarIsRows339To398AtGrey222InEveryColumn) {
  WideRig rig(GetParam(), false);
  rig.spectrum[kSoftBin] = 0.001f;
  const std::vector<std::uint32_t> frame = rig.render();
  for (std::int32_t y = 0; y < kFrameHeight; ++y) {
    const std::uint32_t expected = y >= 339 && y <= 398 ? 0x00DEDEDEu : 0u;
    for (std::int32_t x = 0; x < rig.width; ++x) {
      ASSERT_EQ(frame[static_cast<std::size_t>(y) * rig.width + x], expected) << x << "," << y;
    }
  }
}

TEST_P(EffectWidth, PictureKeepsItsScaleCentredCutOrOnBlack) {
  WideRig rig(GetParam(), true);
  rig.spectrum[kSoftBin] = 0.001f;
  const std::vector<std::uint32_t> frame = rig.render();
  // Picture column c shows at frame column c + (width - 1024) / 2, the half rounded to the left.
  const std::int32_t shift = rig.width >= kPictureWidth ? (rig.width - kPictureWidth) / 2 : -((kPictureWidth - rig.width) / 2);
  for (std::int32_t y = 0; y < kFrameHeight; y += 7) {
    for (std::int32_t x = 0; x < rig.width; ++x) {
      const std::int32_t column = x - shift;
      const std::uint32_t grey =
          column >= 0 && column < kPictureWidth ? (*rig.picture)[static_cast<std::size_t>(y) * kPictureWidth + column] >> 2
                                                : 0;
      ASSERT_EQ(frame[static_cast<std::size_t>(y) * rig.width + x], grey * 0x010101u) << x << "," << y;
    }
  }
}

// 16 and 8192 are the limits; 431 and 1023 cut an odd number of columns, 1025 pads one.
INSTANTIATE_TEST_SUITE_P(Widths, EffectWidth, ::testing::Values(16, 431, 432, 768, 1023, 1024, 1025, 1366, 8192));

TEST(FramedPicture, IsThePictureItselfAtItsOwnWidth) {
  auto picture = std::make_unique<PictureBuffer>();
  for (std::size_t i = 0; i < picture->size(); ++i) (*picture)[i] = static_cast<std::uint32_t>(i % 251);
  EXPECT_EQ(framedPicture(*picture, kPictureWidth), std::vector<std::uint32_t>(picture->begin(), picture->end()));
}

TEST(FramedPicture, CutsAndPadsEquallyAtBothSides) {
  auto picture = std::make_unique<PictureBuffer>();
  for (std::size_t i = 0; i < picture->size(); ++i) (*picture)[i] = static_cast<std::uint32_t>(1 + i % kPictureWidth % 255);
  // 9:16 leaves out 296 columns each side; 16:9 adds 171 black ones each side.
  const std::vector<std::uint32_t> tall = framedPicture(*picture, 432);
  EXPECT_EQ(tall[0], (*picture)[296]);
  EXPECT_EQ(tall[431], (*picture)[727]);
  const std::vector<std::uint32_t> wide = framedPicture(*picture, 1366);
  EXPECT_EQ(wide[170], 0u);
  EXPECT_EQ(wide[171], (*picture)[0]);
  EXPECT_EQ(wide[1194], (*picture)[1023]);
  EXPECT_EQ(wide[1195], 0u);
  EXPECT_EQ(wide[1365 + 767 * 1366], 0u);
}

TEST(NoiseEffectWidth, ANewWidthGoesOnWithTheSameNoise) {
  // A window that changes its shape: the next frame is painted at the new width from where the
  // generator stood, as if the show had been that wide all along from this frame.
  WideRig rig(1024, false);
  rig.spectrum[10] = 1.0f;
  std::uint32_t state = NoiseGenerator::kSeed;
  ASSERT_EQ(rig.render(), independentLoudFrame(1024, state, 1.0));
  rig.framed = framedPicture(*rig.picture, 1366);
  rig.effect.setWidth(1366, rig.framed.data());
  rig.width = 1366;
  EXPECT_EQ(rig.render(), independentLoudFrame(1366, state, 1.0));
}

TEST(NoiseEffectWidth, ARepaintMakesTheHeldFrameAtANewWidthAndLeavesTheNextFrameAsItWas) {
  // A paused show whose window changes its shape: the frame on screen is made again at the new
  // width from the noise it began with, and the frames after the pause are what they would have been.
  WideRig rig(1024, false);
  rig.spectrum[10] = 1.0f;
  std::uint32_t state = NoiseGenerator::kSeed;
  const std::vector<std::uint32_t> held = rig.render();
  std::uint32_t heldState = NoiseGenerator::kSeed;
  ASSERT_EQ(held, independentLoudFrame(1024, heldState, 1.0));
  std::vector<std::uint32_t> again(held.size());
  rig.effect.repaint(again.data());
  EXPECT_EQ(again, held) << "at the same width, the same frame";

  rig.framed = framedPicture(*rig.picture, 1366);
  rig.effect.setWidth(1366, rig.framed.data());
  rig.width = 1366;
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(1366) * kFrameHeight);
  rig.effect.repaint(wide.data());
  EXPECT_EQ(wide, independentLoudFrame(1366, state, 1.0)) << "the held frame's noise, laid out at 1366";
  rig.effect.repaint(wide.data());
  EXPECT_EQ(rig.render(), independentLoudFrame(1366, heldState, 1.0)) << "the next frame goes on from the held one";
}

}  // namespace
}  // namespace morvek
