// The SIMD painter against the plain one: same pixels and same generator state, on every compiled instruction set.
#include <gtest/gtest.h>
#include <hwy/tests/hwy_gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

#include "effect/FastFramePainter.h"
#include "effect/FrameGeometry.h"
#include "effect/FramePlan.h"
#include "effect/GeneratorJump.h"

namespace morvek {
namespace {

/// Levels where an inexact product would show first: the smallest LOUD levels,
/// the cap, powers of two and values whose products land near integers.
std::vector<float> edgeLevels() {
  return {std::nextafter(0.01f, 1.0f), 0.0100001f, 0.0103f, 0.125f, 0.25f, 1.0f / 3.0f, 0.5f,
          std::nextafter(0.5f, 0.0f), 0.999f, std::nextafter(1.0f, 0.0f), 1.0f};
}

std::vector<float> randomLevels(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> level(0.0100001f, 1.0f);
  std::vector<float> levels(count);
  for (float& value : levels) value = level(random);
  return levels;
}

TEST(NoiseScaleTest, IntegerScaleTruncatesLikeTheExactProductForEveryResidue) {
  std::vector<float> levels = edgeLevels();
  const std::vector<float> random = randomLevels(20000, 7);
  levels.insert(levels.end(), random.begin(), random.end());
  levels.push_back(0.0f);
  for (float level : levels) {
    const NoiseScale scale = noiseScaleOf(level);
    for (std::uint32_t k = 0; k < 255; ++k) {
      ASSERT_EQ((k * scale.mantissa) >> scale.shift, noiseGrey(k, level)) << "k " << k << " level " << level;
    }
  }
}

TEST(GeneratorJumpTest, JumpEqualsThatManySingleSteps) {
  for (std::uint64_t steps : {0u, 1u, 2u, 3u, 15u, 16u, 17u, 64u, 1000u, 342016u}) {
    NoiseGenerator stepped;
    stepped.setState(0x9E3779B9u);
    for (std::uint64_t i = 0; i < steps; ++i) stepped.next();
    EXPECT_EQ(GeneratorJump::steps(steps).apply(0x9E3779B9u), stepped.state()) << steps << " steps";
  }
}

struct FrameCase {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  bool painMode;
  int frames;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

/// Which spectrum drives frame `index`: LOUD frames (each with its own level)
/// between SOFT and SILENT ones, so every state follows every other.
void setFrameSpectrum(SpectrumBuffer& spectrum, int index, const std::vector<float>& levels) {
  spectrum.fill(0.0f);
  switch (index % 6) {
    case 1:
      spectrum[kSoftBin] = 0.001f;
      break;
    case 4:
      break;  // silent
    case 5:
      spectrum[400] = 3.7f;  // capped to 1.0
      spectrum[kSoftBin] = 0.001f;
      break;
    default:
      spectrum[400] = levels[static_cast<std::size_t>(index) % levels.size()];
      break;
  }
}

#if HWY_COMPILE_ONLY_STATIC
// One target compiled in (the WebAssembly build): nothing to switch between, and
// Highway's target list lives in a library that build does not have.
class FastFramePainterTest : public ::testing::TestWithParam<FrameCase> {
 protected:
  FrameCase frameCase() const { return GetParam(); }
  static const char* targetUnderTest() { return hwy::TargetName(HWY_STATIC_TARGET); }
};
#define MORVEK_INSTANTIATE_FOR_TARGETS(suite, cases) INSTANTIATE_TEST_SUITE_P(Static, suite, cases)
#else
class FastFramePainterTest : public hwy::TestWithParamTargetAndT<FrameCase> {
 protected:
  FrameCase frameCase() { return GetParam(); }  // Highway's GetParam is not const
  const char* targetUnderTest() const {
    return hwy::TargetName(std::get<0>(::testing::TestWithParam<std::tuple<std::int64_t, FrameCase>>::GetParam()));
  }
};
#define MORVEK_INSTANTIATE_FOR_TARGETS(suite, cases) HWY_TARGET_INSTANTIATE_TEST_SUITE_P_T(suite, cases)
#endif

TEST_P(FastFramePainterTest, PaintsTheReferenceFrameAndGeneratorState) {
  const FrameCase c = frameCase();
  ASSERT_STREQ(paintFrameTarget(), targetUnderTest());

  const std::size_t size = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
  std::vector<std::uint32_t> picture(size);
  std::mt19937 random(11);
  for (std::uint32_t& grey : picture) grey = random() % 256;
  std::vector<float> levels = edgeLevels();
  const std::vector<float> extra = randomLevels(static_cast<std::size_t>(c.frames), 3);
  levels.insert(levels.end(), extra.begin(), extra.end());

  SpectrumBuffer spectrum{};
  FramePlan plan;
  NoiseGenerator expectedGenerator;
  NoiseGenerator generator;
  std::vector<std::uint32_t> expected(size);
  std::vector<std::uint32_t> actual(size);
  for (int index = 0; index < c.frames; ++index) {
    setFrameSpectrum(spectrum, index, levels);
    plan = planFrame(spectrum, c.height, plan);
    // Different leftovers in the two buffers, so a pixel left unwritten shows up.
    std::fill(expected.begin(), expected.end(), 0xA5A5A5A5u);
    std::fill(actual.begin(), actual.end(), 0x5A5A5A5Au);
    paintFrameReference(PaintJob{expected.data(), c.width, c.height, c.painMode, picture.data(), plan},
                        expectedGenerator);
    paintFrame(PaintJob{actual.data(), c.width, c.height, c.painMode, picture.data(), plan}, generator);

    ASSERT_EQ(generator.state(), expectedGenerator.state()) << "frame " << index;
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ(actual[i], expected[i]) << "frame " << index << ", pixel " << i % c.width << "," << i / c.width
                                        << ", level " << plan.level;
    }
  }
}

// Odd sizes leave bands that no vector width divides, so the scalar ends are painted too.
MORVEK_INSTANTIATE_FOR_TARGETS(FastFramePainterTest,
                               ::testing::Values(FrameCase{"show_size_normal", 1024, 768, false, 24},
                                                 FrameCase{"show_size_picture", 1024, 768, true, 12},
                                                 FrameCase{"odd_size_normal", 1021, 371, false, 36},
                                                 FrameCase{"odd_size_picture", 1021, 371, true, 12},
                                                 FrameCase{"narrow_normal", 3, 364, false, 24}));

// The show's 768 rows at every width a frame may take: the narrowest and widest, the shapes of
// today's screens (432 for 9:16, 1228 for 16:10, 1366 for 16:9) and widths that are odd or no
// multiple of any vector, so that bands of every remainder meet the scalar ends.
class FramePainterWidthTest : public FastFramePainterTest {};

TEST_P(FramePainterWidthTest, PaintsTheReferenceFrameAtEveryWidth) {
  const FrameCase c = frameCase();
  ASSERT_STREQ(paintFrameTarget(), targetUnderTest());
  ASSERT_EQ(c.height, kFrameHeight);
  const std::size_t size = static_cast<std::size_t>(c.width) * kFrameHeight;
  std::vector<std::uint32_t> picture(size);
  std::mt19937 random(static_cast<std::uint32_t>(c.width));
  for (std::uint32_t& grey : picture) grey = random() % 256;

  // Each state once, LOUD at the cap and at a level whose products land near integers; the
  // generator starts from a state that the show reaches, not from its seed.
  const FramePlan plans[] = {loudPlan(kFrameHeight, 1.0f, FramePlan{}), softPlan(kFrameHeight, kSoftGrey),
                             loudPlan(kFrameHeight, 1.0f / 3.0f, FramePlan{}), silentPlan(kFrameHeight)};
  NoiseGenerator expectedGenerator;
  expectedGenerator.setState(0x2545F491u + static_cast<std::uint32_t>(c.width));
  NoiseGenerator generator = expectedGenerator;
  std::vector<std::uint32_t> expected(size);
  std::vector<std::uint32_t> actual(size);
  for (const FramePlan& plan : plans) {
    std::fill(expected.begin(), expected.end(), 0xA5A5A5A5u);
    std::fill(actual.begin(), actual.end(), 0x5A5A5A5Au);
    paintFrameReference(PaintJob{expected.data(), c.width, kFrameHeight, c.painMode, picture.data(), plan},
                        expectedGenerator);
    paintFrame(PaintJob{actual.data(), c.width, kFrameHeight, c.painMode, picture.data(), plan}, generator);
    ASSERT_EQ(generator.state(), expectedGenerator.state()) << "level " << plan.level;
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ(actual[i], expected[i]) << "pixel " << i % c.width << "," << i / c.width << ", level " << plan.level;
    }
  }
}

MORVEK_INSTANTIATE_FOR_TARGETS(FramePainterWidthTest,
                               ::testing::Values(FrameCase{"w16", 16, kFrameHeight, false, 0},
                                                 FrameCase{"w17", 17, kFrameHeight, false, 0},
                                                 FrameCase{"w431", 431, kFrameHeight, false, 0},
                                                 FrameCase{"w432", 432, kFrameHeight, false, 0},
                                                 FrameCase{"w432_picture", 432, kFrameHeight, true, 0},
                                                 FrameCase{"w768", 768, kFrameHeight, false, 0},
                                                 FrameCase{"w1023", 1023, kFrameHeight, false, 0},
                                                 FrameCase{"w1024", 1024, kFrameHeight, false, 0},
                                                 FrameCase{"w1228", 1228, kFrameHeight, false, 0},
                                                 FrameCase{"w1366", 1366, kFrameHeight, false, 0},
                                                 FrameCase{"w1366_picture", 1366, kFrameHeight, true, 0},
                                                 FrameCase{"w8191", 8191, kFrameHeight, false, 0},
                                                 FrameCase{"w8192", 8192, kFrameHeight, false, 0}));

}  // namespace
}  // namespace morvek
