#!/usr/bin/env bash
# Measures how long after the sound changes the picture follows. The show plays 3 s of
# silence then loud noise on SDL's disk audio driver under Xvfb; morvek-av-probe notes,
# a millisecond apart, how the audio file grows and when the noise band lights up.
# The delay is from the moment the first loud sample was written out to that frame.
# Usage: tools/measure-av-delay.sh [BUILD_DIR] [RUNS]
set -euo pipefail

build=$(realpath "${1:-build}")
runs=${2:-5}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs"
fi

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
sox -n -r 44100 -c 2 silence.wav trim 0 3
sox -n -r 44100 -c 2 noise.wav synth 5 whitenoise vol 0.7
sox silence.wav noise.wav track.wav
lame --quiet -b 192 track.wav noise004_040930_.mp3

for run in $(seq "$runs"); do
  rm -f out.raw
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" "$build/morvek" 2>/dev/null &
  pid=$!
  # Accept the settings window as it is, then watch a pixel in the middle of the band.
  until xdotool search --name 'who cares' >/dev/null 2>&1; do sleep 0.05; done
  xdotool search --name 'who cares' windowfocus --sync key Return 2>/dev/null || true
  "$build/morvek-av-probe" "$work/out.raw" 512 300 20 > probe.txt
  xdotool key Escape
  wait "$pid" || true
  pid=
  # The output is 32-bit float stereo: 8 bytes a frame. Find the first loud frame.
  first_loud=$(od -A d -v -t f4 -w8 out.raw | awk '$2 > 0.05 || $2 < -0.05 { print $1; exit }' || true)
  awk -v loud="$first_loud" -v run="$run" '
    $1 == "lit" { lit = $2 }
    $1 == "size" && written == "" && $3 >= loud + 8 { written = $2 }
    END { printf "run %d: audio-to-picture delay %.0f ms\n", run, (lit - written) * 1000 }' probe.txt
done
