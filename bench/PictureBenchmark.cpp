// Decoding the picture carried in the program, done once at start-up.
#include <benchmark/benchmark.h>

#include "picture/EmbeddedPicture.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {
namespace {

void BM_DecodePicture(benchmark::State& state) {
  static PictureBuffer picture{};
  const auto data = embeddedPicture();
  for (auto _ : state) {
    if (!loadPicture(data, picture)) {
      state.SkipWithError("no embedded picture");
      break;
    }
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodePicture);

}  // namespace
}  // namespace morvek
