#!/usr/bin/env bash
# Measures what the picture does at a change of track when the next entries of a list are large
# files that cannot play: the list is a loud 1 s track, a loud 8 s one, three 60 MB files of zeros
# named .mp3 (sparse, a download never finished) and a last loud track. The show runs under its own
# Xvfb with SDL's disk audio driver; ffmpeg grabs the screen at 50 frames a second, and the longest
# run of identical grabs while the 8 s track plays is how long the picture stood still. The sound
# written is searched for the longest silence between its first and its last sample, which is the
# delay the last track started with (white noise holds no run of zero samples). Also prints when
# each track's line came, from the show's start.
# Usage: measure-track-change.sh [BUILD_DIR] [RUNS]   (default build; 3 runs of about 15 s)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-3}
show="$(realpath "$build_dir")/morvek"
[ -x "$show" ] || { echo "build $show first (make)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

sox -V1 -n -r 44100 -c 2 "$work/1 first.wav" synth 1 whitenoise vol 0.8
sox -V1 -n -r 44100 -c 2 "$work/2 second.wav" synth 8 whitenoise vol 0.8
for i in 3 4 5; do truncate -s 60M "$work/$i download.mp3"; done
sox -V1 -n -r 44100 -c 2 "$work/6 last.wav" synth 2 whitenoise vol 0.8
names=("$work/1 first.wav" "$work/2 second.wav" "$work/3 download.mp3" "$work/4 download.mp3"
       "$work/5 download.mp3" "$work/6 last.wav")

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/heard.raw"

for run in $(seq "$runs"); do
  rm -f "$work/lines.txt" "$work/said.txt" "$work/frames.md5" "$work/heard.raw"
  : >"$work/said.txt"
  start=$(date +%s%N)
  "$show" "${names[@]}" >>"$work/said.txt" 2>"$work/errors.txt" &
  show_pid=$!
  # Each line of standard output with the milliseconds since the start at which it came.
  tail -n +1 -f --pid="$show_pid" "$work/said.txt" | while IFS= read -r line; do
    echo "$(( ($(date +%s%N) - start) / 1000000 )) $line"
  done >"$work/lines.txt" &
  stamp_pid=$!
  window=$(xdotool search --sync --onlyvisible --name "who cares" 2>/dev/null | head -n 1)
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --delay 30 Return 2>/dev/null
  timeout 20 bash -c "until [ -s '$work/lines.txt' ]; do sleep 0.02; done" || true
  grabbed=$(( ($(date +%s%N) - start) / 1000000 ))
  # From the first track's line on, a grab every fiftieth of a second through the second track.
  ffmpeg -nostdin -loglevel error -f x11grab -framerate 50 -video_size 1024x768 -i "$display" -t 9 \
    -f framemd5 "$work/frames.md5" || true
  # The list ends by itself after its last track.
  timeout 30 tail --pid="$show_pid" -f /dev/null || kill "$show_pid"
  wait "$show_pid" || true
  wait "$stamp_pid" || true
  # The longest run of equal grabs, and where it began.
  read -r still at < <(grep -v '^#' "$work/frames.md5" | awk -F, '
    { md5 = $6; gsub(/ /, "", md5); if (md5 == last) run++; else { run = 1; from = NR - 1 } last = md5
      if (run > most) { most = run; begin = from } }
    END { print most, begin }')
  echo "run $run: longest still picture $still grabs ($(( still * 20 )) ms), from $(( grabbed + at * 20 )) ms;" \
    "grabbed for 9 s from ${grabbed} ms"
  sed 's/^/  line at /' "$work/lines.txt"
  # The device takes 32-bit float stereo at 44,100 Hz, as the show opens it.
  sox -V1 -t f32 -r 44100 -c 2 "$work/heard.raw" -t dat - | awk '
    /^;/ { next }
    { if ($2 != 0 || $3 != 0) { if (started && run > most) most = run; started = 1; run = 0 } else if (started) run++ }
    END { printf "  longest silence between the tracks: %.1f ms\n", most * 1000 / 44100 }'
  echo "  lines naming a file that cannot play: $(grep -c 'cannot play' "$work/errors.txt" || true)"
done
