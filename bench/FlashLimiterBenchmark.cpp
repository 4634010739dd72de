// The flash limiter's cost per frame: one plan in, one plan out, on music that keeps it busy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "effect/FlashLimiter.h"
#include "picture/PictureBuffer.h"

namespace morvek {
namespace {

/// Plans as hostile music asks for them: loud, soft and silent in short runs at random levels.
std::vector<FramePlan> hostilePlans() {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> state(0, 3), run(1, 6);
  std::uniform_real_distribution<float> level(0.011f, 1.0f);
  std::vector<FramePlan> plans;
  FramePlan plan;
  while (plans.size() < 4096) {
    const int pick = state(random);
    plan = pick == 0 ? silentPlan(768) : pick == 1 ? softPlan(768, kSoftGrey) : loudPlan(768, level(random), plan);
    for (int frames = run(random); frames > 0; --frames) plans.push_back(plan);
  }
  plans.resize(4096);
  return plans;
}

void limitFrames(benchmark::State& state, bool painMode) {
  static PictureBuffer picture{};
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint32_t>(i % 251);
  const std::vector<FramePlan> plans = hostilePlans();
  FlashLimiter limiter(1024, 768, painMode, picture.data(), 60);
  std::int64_t tick = 0;
  for (auto _ : state) {
    FramePlan painted = limiter.limit(plans[static_cast<std::size_t>(tick) % plans.size()], tick);
    benchmark::DoNotOptimize(painted);
    ++tick;
  }
}

void BM_FlashLimiter(benchmark::State& state) { limitFrames(state, false); }
void BM_FlashLimiterPictureMode(benchmark::State& state) { limitFrames(state, true); }
BENCHMARK(BM_FlashLimiter);
BENCHMARK(BM_FlashLimiterPictureMode);

}  // namespace
}  // namespace morvek
