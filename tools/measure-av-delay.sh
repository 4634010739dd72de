#!/usr/bin/env bash
# Measures how long after the sound changes the picture follows: plays 3 s of silence
# then loud noise on SDL's disk audio driver under Xvfb, and compares the moment the
# first loud samples were written out with the moment the noise band appears.
# Usage: tools/measure-av-delay.sh [path/to/morvek]
set -euo pipefail

show=$(realpath "${1:-build/morvek}")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$show"
fi
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

sox -n -r 44100 -c 2 silence.wav trim 0 3
sox -n -r 44100 -c 2 noise.wav synth 5 whitenoise vol 0.8
sox silence.wav noise.wav track.wav
lame --quiet -b 192 track.wav noise004_040930_.mp3

measure() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$show" &
  pid=$!
  # The loud part starts 3 s into the output; in 32-bit float stereo that is this many bytes
  # (plus the MP3 decoder's start-up delay, which is why we look for the first loud byte).
  local now start_band=""
  while [ -z "$start_band" ]; do
    now=$(date +%s.%N)
    pixel=$(import -silent -window root -crop 1x1+512+300 -depth 8 txt:- 2>/dev/null | tail -n 1 | grep -o '#[0-9A-F]\{6\}' || true)
    size=$(stat -c %s "$work/out.raw" 2>/dev/null || echo 0)
    echo "$now $size $pixel" >> samples.txt
    if [ -n "$pixel" ] && [ "$pixel" != "#000000" ]; then start_band=$now; fi
  done
  xdotool key Escape
  wait "$pid" || true
  pid=
  # First frame of the output whose sample is loud (|x| > 0.05), from the float data.
  first_loud=$(od -A d -v -t f4 -w8 out.raw | awk '{ if ($2 > 0.05 || $2 < -0.05) { print $1 / 8; exit } }' || true)
  loud_bytes=$(( ${first_loud%.*} * 8 ))
  written=$(awk -v b="$loud_bytes" '$2 >= b { print $1; exit }' samples.txt)
  step=$(awk 'NR > 1 { total += $1 - last; n++ } { last = $1 } END { printf "%.0f", total / n * 1000 }' samples.txt)
  awk -v a="$written" -v b="$start_band" -v s="$step" 'BEGIN { printf "audio-to-picture delay: %.0f ms, polled every %d ms\n", (b - a) * 1000, s }'
}
measure
