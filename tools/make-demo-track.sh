#!/usr/bin/env bash
# Makes a one-minute demo track that passes through every frame state of the show:
# loud passages, soft ones (a quiet 5.4 kHz tone with little else) and silence.
# Usage: make-demo-track.sh OUTPUT.mp3   (an existing file is never overwritten)
set -euo pipefail

output=${1:?usage: make-demo-track.sh OUTPUT.mp3}
if [ -e "$output" ]; then
  echo "$output is there already; leaving it alone."
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Loud: pink noise under the chord on the ten loudness bins, swelling in and out.
source "$(dirname "$0")/loudness-chord.sh"
loudness_chord 12
sox -n -r 44100 -c 2 "$work/loud.wav" synth 12 pinknoise vol 0.3 "${chord[@]}" tremolo 0.25 60 gain -n -1
# Soft: a quiet tone on bin 250 (about 5383 Hz), far below the loudness threshold.
sox -n -r 44100 -c 2 "$work/soft.wav" synth 8 sine 5383 vol 0.02
sox -n -r 44100 -c 2 "$work/silence.wav" trim 0 4
sox "$work/loud.wav" "$work/soft.wav" "$work/silence.wav" "$work/loud.wav" "$work/soft.wav" "$work/silence.wav" \
  "$work/loud.wav" "$work/track.wav"

lame --quiet -b 192 "$work/track.wav" "$work/track.mp3"
mv "$work/track.mp3" "$output"
echo "Made the demo track $output."
