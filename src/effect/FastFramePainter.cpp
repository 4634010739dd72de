// The SIMD frame painter, compiled once per instruction set and dispatched at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effect/FastFramePainter.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "effect/FastFramePainter.h"
#include "effect/GeneratorJump.h"

HWY_BEFORE_NAMESPACE();
namespace morvek {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using PixelTag = hn::ScalableTag<std::uint32_t>;
using PixelVector = hn::Vec<PixelTag>;

/// Independent generator vectors in flight, enough to hide the multiply latency.
constexpr std::size_t kNoiseVectors = 4;

void fillPixels(std::uint32_t* pixels, std::size_t count, std::uint32_t pixel) {
  // Black (and any pixel of four equal bytes) goes to memset, which the C library
  // tunes to this CPU's fastest way of storing a large block; plain vector stores are slower.
  if (pixel == (pixel & 0xFFu) * 0x01010101u) {
    std::memset(pixels, static_cast<int>(pixel & 0xFFu), count * sizeof(std::uint32_t));
    return;
  }
  const PixelTag d;
  const std::size_t lanes = hn::Lanes(d);
  const PixelVector value = hn::Set(d, pixel);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) hn::StoreU(value, d, pixels + i);
  for (; i < count; ++i) pixels[i] = pixel;
}

void paintPicture(std::uint32_t* pixels, const std::uint32_t* picture, std::size_t count) {
  const PixelTag d;
  const std::size_t lanes = hn::Lanes(d);
  const PixelVector grey = hn::Set(d, greyPixel(1));
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    hn::StoreU(hn::Mul(hn::ShiftRight<2>(hn::LoadU(d, picture + i)), grey), d, pixels + i);
  }
  for (; i < count; ++i) pixels[i] = greyPixel(picture[i] >> 2);
}

/// The pixel that generator state `state` paints: the noise grey of its value, exactly.
HWY_INLINE PixelVector noisePixel(PixelVector state, const NoiseScale& scale) {
  const PixelTag d;
  const PixelVector value = hn::And(hn::ShiftRight<16>(state), hn::Set(d, 0x7FFFu));
  // value mod 255: 256 = 1 (mod 255), so fold the high byte onto the low one;
  // the sum is at most 382 and one conditional subtraction (as an unsigned
  // minimum, since s - 255 wraps around when s < 255) finishes it.
  const PixelVector folded = hn::Add(hn::And(value, hn::Set(d, 0xFFu)), hn::ShiftRight<8>(value));
  const PixelVector residue = hn::Min(folded, hn::Sub(folded, hn::Set(d, 255u)));
  const PixelVector grey = hn::ShiftRightSame(hn::Mul(residue, hn::Set(d, scale.mantissa)), scale.shift);
  return hn::Or(hn::Or(grey, hn::ShiftLeft<8>(grey)), hn::ShiftLeft<16>(grey));
}

/// Step j of the generator paints band[count - 1 - j]. Lane l of vector v covers
/// the pixel l places into the v-th vector from the band's end, which is step
/// v * lanes + lanes - 1 - l; every lane then jumps a whole group of steps.
void paintNoise(std::uint32_t* band, std::size_t count, float level, NoiseGenerator& generator) {
  const PixelTag d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t group = kNoiseVectors * lanes;
  const std::size_t vectorCount = count - count % group;
  const NoiseScale scale = noiseScaleOf(level);

  if (vectorCount != 0) {
    HWY_ALIGN std::uint32_t firstStates[kNoiseVectors * HWY_MAX_BYTES / sizeof(std::uint32_t)];
    NoiseGenerator walker = generator;
    for (std::size_t step = 0; step < group; ++step) {
      walker.next();
      const std::size_t vector = step / lanes;
      firstStates[vector * lanes + (lanes - 1 - step % lanes)] = walker.state();
    }
    const GeneratorJump jump = GeneratorJump::steps(group);
    const PixelVector multiplier = hn::Set(d, jump.multiplier);
    const PixelVector increment = hn::Set(d, jump.increment);
    PixelVector state0 = hn::Load(d, firstStates);
    PixelVector state1 = hn::Load(d, firstStates + lanes);
    PixelVector state2 = hn::Load(d, firstStates + 2 * lanes);
    PixelVector state3 = hn::Load(d, firstStates + 3 * lanes);
    static_assert(kNoiseVectors == 4, "one state vector per unrolled stream");

    for (std::uint32_t* end = band + count; end != band + count - vectorCount; end -= group) {
      hn::StoreU(noisePixel(state0, scale), d, end - lanes);
      hn::StoreU(noisePixel(state1, scale), d, end - 2 * lanes);
      hn::StoreU(noisePixel(state2, scale), d, end - 3 * lanes);
      hn::StoreU(noisePixel(state3, scale), d, end - 4 * lanes);
      state0 = hn::Add(hn::Mul(state0, multiplier), increment);
      state1 = hn::Add(hn::Mul(state1, multiplier), increment);
      state2 = hn::Add(hn::Mul(state2, multiplier), increment);
      state3 = hn::Add(hn::Mul(state3, multiplier), increment);
    }
    generator.setState(GeneratorJump::steps(vectorCount).apply(generator.state()));
  }

  for (std::size_t i = count - vectorCount; i-- > 0;) {
    band[i] = greyPixel(noiseGrey(generator.next(), level));
  }
}

void paintFrameOnTarget(const PaintJob& job, NoiseGenerator& generator) {
  const FramePlan& plan = job.plan;
  const bool noise = plan.level != 0.0f;
  const std::size_t width = static_cast<std::size_t>(job.width);
  const std::size_t frame = width * static_cast<std::size_t>(job.height);

  if (job.painMode && !noise) {
    if (plan.pictureOn != 0.0f) {
      paintPicture(job.pixels, job.picture, frame);
    } else {
      fillPixels(job.pixels, frame, greyPixel(0));
    }
    return;
  }

  // A band reaching past the frame is cut at its edges, as the row test of the plain painter does.
  const std::int32_t bandStart = plan.bandStart < 0 ? 0 : plan.bandStart > job.height ? job.height : plan.bandStart;
  const std::int32_t bandEnd = plan.bandEnd < bandStart ? bandStart : plan.bandEnd > job.height ? job.height : plan.bandEnd;
  std::uint32_t* band = job.pixels + static_cast<std::size_t>(bandStart) * width;
  std::uint32_t* below = job.pixels + static_cast<std::size_t>(bandEnd) * width;
  const std::size_t bandCount = static_cast<std::size_t>(below - band);

  fillPixels(below, frame - static_cast<std::size_t>(below - job.pixels), greyPixel(0));
  if (noise) {
    paintNoise(band, bandCount, plan.level, generator);
  } else {
    fillPixels(band, bandCount, greyPixel(static_cast<std::uint32_t>(plan.bandGrey)));
  }
  fillPixels(job.pixels, static_cast<std::size_t>(band - job.pixels), greyPixel(0));
}

const char* targetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace morvek
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace morvek {

HWY_EXPORT(paintFrameOnTarget);
HWY_EXPORT(targetName);

void paintFrame(const PaintJob& job, NoiseGenerator& generator) {
  HWY_DYNAMIC_DISPATCH(paintFrameOnTarget)(job, generator);
}

const char* paintFrameTarget() { return HWY_DYNAMIC_DISPATCH(targetName)(); }

NoiseScale noiseScaleOf(float level) {
  assert(level >= 0.0f && level <= 1.0f);
  int exponent = 0;
  const float fraction = std::frexp(level, &exponent);  // level = fraction * 2^exponent, fraction in [0.5, 1)
  const NoiseScale scale{static_cast<std::uint32_t>(std::ldexp(fraction, 24)), 24 - exponent};
  // Past 31 bits every product shifts out to 0 (it is below 2^32); a zero scale says the same.
  if (level == 0.0f || scale.shift > 31) return NoiseScale{};
  return scale;
}

}  // namespace morvek
#endif  // HWY_ONCE
