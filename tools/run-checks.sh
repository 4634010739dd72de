#!/usr/bin/env bash
# Builds the SDL-free core and its unit tests with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzzers (the picture, the playlist readers, and, from only
# the files they need, the capture's music decoding and the show's file check over FFmpeg,
# SDL2_mixer, libsndfile and mpg123, and the show's OSC reader over liblo), and runs them all. Each fuzzer runs for a bounded time
# under a stated memory bound; a crash, a leak or memory beyond the bound fails.
# Usage: run-checks.sh [BUILD_DIR]   (default build-asan; reused between runs)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-asan}
jobs=${JOBS:-2}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug \
  -DMORVEK_CORE_ONLY=ON -DMORVEK_FUZZ=ON -DMORVEK_FUZZ_MEDIA=ON \
  -DCMAKE_C_FLAGS="-O1 -g -fno-omit-frame-pointer $sanitizers" \
  -DCMAKE_CXX_FLAGS="-O1 -g -fno-omit-frame-pointer $sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build_dir" -j "$jobs"

# Any report is a failure, leaks included.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build_dir" && ctest --output-on-failure -j "$jobs"
