// Entry point of morvek-bench: Google Benchmark's own flags, plus the painter's instruction set in the context block.
#include <benchmark/benchmark.h>

#include "effect/FastFramePainter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("frame_painter_target", morvek::paintFrameTarget());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
