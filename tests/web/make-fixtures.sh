#!/usr/bin/env bash
# Writes the page tests' music files into OUTDIR: loud.mp3 (noise over a chord on the
# ten loudness bins) and soft.mp3 (a quiet 5383 Hz tone on the soft bin, bin 250).
# Each is a few seconds long; the page loops it. Usage: make-fixtures.sh OUTDIR
set -euo pipefail

out=${1:?usage: make-fixtures.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

chord=()
for bin in 10 20 40 50 100 200 270 320 340 400; do
  chord+=(synth 4 sine mix "$(awk -v k="$bin" 'BEGIN { printf "%.2f", k * 44100 / 2048 }')")
done
sox -n -r 44100 -c 2 "$work/loud.wav" synth 4 pinknoise vol 0.3 "${chord[@]}" gain -n -1
sox -n -r 44100 -c 2 "$work/soft.wav" synth 4 sine 5383 vol 0.02
for name in loud soft; do
  lame --quiet -b 128 "$work/$name.wav" "$out/$name.mp3"
done
