#!/usr/bin/env bash
# Measures the silence the desktop show adds where one track of a list gives way to the next.
# The tracks are square waves (no sample of them is zero), written as WAV so that no encoder
# adds padding; the show plays them on SDL's disk audio driver under a private Xvfb, and every
# run of zero samples between the first sound and the last is a gap the show added.
# Prints each gap and the median, in ms.
# Usage: measure-track-gaps.sh [BUILD_DIR] [TRACKS]   (default build; 8 tracks of 2 s)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
tracks=${2:-8}
show="$(realpath "$build_dir")/morvek"
[ -x "$show" ] || { echo "build $show first (make)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

names=()
for i in $(seq "$tracks"); do
  # Each track a different length, so that the ends fall at different places in a device block.
  sox -V1 -n -r 44100 -c 2 -b 16 "$work/$i.wav" synth "2.0$((i * 37 % 100))" square 440 vol 0.3
  names+=("$work/$i.wav")
done

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

export DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/heard.raw"
"$show" "${names[@]}" >"$work/said.txt" 2>&1 &
show_pid=$!
# The settings window's OK; the show then plays the list through and ends by itself.
window=$(xdotool search --sync --onlyvisible --name "who cares" 2>/dev/null | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --delay 30 Return 2>/dev/null
timeout $((tracks * 3 + 20)) tail --pid="$show_pid" -f /dev/null || { echo "the show did not end"; exit 1; }
wait "$show_pid" || { echo "the show failed:"; cat "$work/said.txt"; exit 1; }

# The device takes 32-bit float stereo at 44,100 Hz, as the show opens it.
sox -t f32 -r 44100 -c 2 "$work/heard.raw" -t dat - | awk '
  /^;/ { next }
  {
    if ($2 != 0 || $3 != 0) {
      if (started && run > 0) printf "%.1f\n", run * 1000 / 44100
      started = 1
      run = 0
    } else if (started) {
      run++
    }
  }' >"$work/gaps.txt"
# A change without a single zero sample is a gap of 0 ms.
while [ "$(wc -l <"$work/gaps.txt")" -lt $((tracks - 1)) ]; do echo 0.0 >>"$work/gaps.txt"; done
sort -n "$work/gaps.txt" | awk -v changes=$((tracks - 1)) '
  { gap[NR] = $1; printf "gap %d: %s ms\n", NR, $1 }
  END {
    median = (NR % 2) ? gap[(NR + 1) / 2] : (gap[NR / 2] + gap[NR / 2 + 1]) / 2
    printf "%d changes, %d silences; median %.1f ms, largest %.1f ms\n", changes, NR, median, gap[NR]
  }'
