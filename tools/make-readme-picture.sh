#!/usr/bin/env bash
# Makes docs/show.png, the picture the README opens with: the loud band beside picture
# mode, two frames that morvek-capture renders from the demo track, side by side at half
# size. Run it again after a change to the show.
# Usage: make-readme-picture.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
capture="$build_dir/morvek-capture"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null
# Picture mode: the loud passage draws the band as ever, the soft one shows the picture.
"$capture" --lossless --pain --seconds 16 --fps 5 "$work/demo.mp3" "$work/show.mkv" 2>/dev/null

# 8 s: the loud passage at its swell; 15 s: the middle of the soft passage.
mkdir -p docs
ffmpeg -v error -y -ss 8 -i "$work/show.mkv" -ss 15 -i "$work/show.mkv" \
  -filter_complex "[0:v][1:v]hstack,scale=1024:-2:flags=area,format=gray" -frames:v 1 docs/show.png
echo "Made docs/show.png ($(stat -c %s docs/show.png) bytes)."
