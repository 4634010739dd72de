#!/usr/bin/env bash
# Peak memory (RSS, /usr/bin/time -f %M) of morvek-capture --seconds track on a generated
# two-hour track beside a one-minute one: the music is decoded as the capture goes, so the
# two should stay close. Frames are small and few (--fps 1, --size 64x48) so that two hours
# capture in a minute or two; the memory measured is the music's and the show's.
# The tracks are one generated minute of MP3, repeated with cat (no length tag, so every
# copy plays), and are removed afterwards.
# Lossless by default: H.264 in MP4 adds an index entry for every frame and sound packet,
# which grows with any long video (FORMAT h264 measures that too, far more slowly: AAC).
# Usage: measure-capture-memory.sh [BUILD_DIR] [FORMAT...]   (default build; lossless)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
shift || true
formats=("${@:-lossless}")
capture="$build_dir/morvek-capture"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A tone with a beat: music enough for the show, quick for lame.
sox -V1 -n -r 44100 -c 2 -t wav - synth 60 sine 440 vol 0.3 tremolo 2 90 |
  lame --quiet -t -b 64 - "$work/minute.mp3"
for _ in $(seq 120); do cat "$work/minute.mp3"; done > "$work/two-hours.mp3"

echo "track format seconds-of-video peak-RSS-MB"
for track in minute two-hours; do
  for format in ${formats[*]}; do
    flags=(--seconds track --fps 1 --size 64x48)
    [ "$format" = lossless ] && flags+=(--lossless)
    /usr/bin/time -f %M -o "$work/rss" "$capture" "${flags[@]}" "$work/$track.mp3" "$work/out.$format" 2>/dev/null
    seconds=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/out.$format")
    awk -v t="$track" -v f="$format" -v s="$seconds" -v k="$(cat "$work/rss")" \
      'BEGIN { printf "%s %s %.0f %.1f\n", t, f, s, k / 1024 }'
    rm -f "$work/out.$format"
  done
done
