// Decoding the picture carried in the program, done once at start-up.
#include <benchmark/benchmark.h>

#include <memory>

#include "picture/EmbeddedPicture.h"
#include "picture/MemoryStream.h"
#include "picture/PictureBuffer.h"
#include "picture/PictureDecoder.h"

namespace morvek {
namespace {

void BM_DecodePicture(benchmark::State& state) {
  static PictureBuffer picture{};
  const auto data = embeddedPicture();
  for (auto _ : state) {
    std::unique_ptr<MemoryStream> stream =
        openMemoryStream(data.data(), static_cast<std::int32_t>(data.size()));
    if (stream == nullptr) {
      state.SkipWithError("no embedded picture");
      break;
    }
    decodePicture(*stream, kPictureWidth, kPictureHeight, picture.data());
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodePicture);

}  // namespace
}  // namespace morvek
