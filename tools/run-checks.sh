#!/usr/bin/env bash
# Builds the SDL-free core and its unit tests with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzzers (the picture, the picture files put behind the band,
# the playlist readers, and, from only
# the files they need, the capture's music decoding and the show's file check over FFmpeg,
# SDL2_mixer, libsndfile and mpg123, and the show's OSC reader over liblo), and runs them all:
# the preset "sanitizers" of CMakePresets.json, in build-asan (reused between runs). Each fuzzer
# runs for a bounded time under a stated memory bound; a crash, a leak or memory beyond the bound fails.
# Usage: JOBS=N run-checks.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-2}
cmake --preset sanitizers >/dev/null
cmake --build --preset sanitizers -j "$jobs"
# The preset sets ASAN_OPTIONS and UBSAN_OPTIONS so that any report fails, leaks included.
ctest --preset sanitizers -j "$jobs"
