#!/usr/bin/env bash
# Measures the capture's start on a long list: a playlist of ENTRIES lines that each name the same
# 1-second MP3, captured for one second at a small size, so that the run is the start-up and little
# else. Prints the wall-clock seconds and the peak memory (/usr/bin/time -v) of each run.
# Usage: measure-capture-start.sh [BUILD_DIR] [ENTRIES] [RUNS]   (default build; 100000; 3 runs)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
entries=${2:-100000}
runs=${3:-3}
capture="$(realpath "$build_dir")/morvek-capture"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -V1 -n -r 44100 -c 2 -t wav - synth 1 sine 440 vol 0.5 | lame --quiet - "$work/a.mp3"
awk -v n="$entries" 'BEGIN { for (i = 0; i < n; i++) print "a.mp3" }' >"$work/list.m3u"

for run in $(seq "$runs"); do
  /usr/bin/time -v "$capture" --size 64x48 --fps 10 --seconds 1 "$work/list.m3u" "$work/out.mkv" \
    >/dev/null 2>"$work/time.txt"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time.txt")
  echo "run $run: $entries entries: $wall wall clock, peak $peak MiB"
done
