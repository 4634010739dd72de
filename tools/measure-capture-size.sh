#!/usr/bin/env bash
# Measures how many megabytes a minute of morvek-capture's H.264 output takes at a few
# --crf values, on the demo track (loud noise, soft passages, silence) and on its loud
# passage alone, the worst case: noise hardly compresses.
# Usage: measure-capture-size.sh [BUILD_DIR] [CRF...]   (default build; 18 23 28)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true
crfs=("${@:-18 23 28}")
capture="$build_dir/morvek-capture"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null
# The demo's first 12 seconds are its loud passage.
ffmpeg -v error -i "$work/demo.mp3" -t 12 -c copy "$work/loud.mp3"

echo "track crf MB-per-minute"
for track in demo loud; do
  for crf in ${crfs[*]}; do
    "$capture" --seconds 60 --crf "$crf" "$work/$track.mp3" "$work/out.mp4" 2>/dev/null
    awk -v t="$track" -v c="$crf" -v b="$(stat -c %s "$work/out.mp4")" 'BEGIN { printf "%s %s %.1f\n", t, c, b / 1e6 }'
  done
done
