#!/usr/bin/env bash
# Measures what OSC adds to the show's frame: the desk's work in each of 600 frames at 60 frames
# a second, quiet and under a flood of 10,000 messages a second (morvek-osc-flood-bench), then the
# show's own frame without OSC (morvek-frameloop-bench on a private Xvfb display) to compare with.
# Usage: tools/measure-osc-flood.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
build=${1:-build}
frames=${2:-600}
"$build/morvek-osc-flood-bench" "$frames"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$build/morvek-frameloop-bench" --frames "$frames" 2>/dev/null |
  grep -i "median show frame" || true
