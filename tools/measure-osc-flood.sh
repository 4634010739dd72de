#!/usr/bin/env bash
# Measures what OSC does to the show's frame: morvek-frameloop-bench's show frame without OSC and
# with an OSC desk read every frame while another thread sends it 10,000 messages a second (a gain,
# the flash limit, an unknown address, a wrong type and a status asked for, in turn), alternating
# three times, on a private Xvfb display; prints the bench's figures, the flood's last.
# Usage: tools/measure-osc-flood.sh [BUILD_DIR] [FRAMES]
set -euo pipefail
build=${1:-build}
frames=${2:-600}
# The desk's lines for the flood's unknown address and wrong type go to standard error once each.
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" "$build/morvek-frameloop-bench" --frames "$frames" --osc-flood
