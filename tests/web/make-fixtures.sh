#!/usr/bin/env bash
# Writes the page tests' music files into OUTDIR: loud.mp3 (noise over a chord on the
# ten loudness bins), soft.mp3 (a quiet 5383 Hz tone on the soft bin, bin 250) and
# alternating.mp3 (one second of each, in turn). The page loops them.
# Usage: make-fixtures.sh OUTDIR
set -euo pipefail

out=${1:?usage: make-fixtures.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/../../tools/loudness-chord.sh"
loudness_chord 4
sox -n -r 44100 -c 2 "$work/loud.wav" synth 4 pinknoise vol 0.3 "${chord[@]}" gain -n -1
sox -n -r 44100 -c 2 "$work/soft.wav" synth 4 sine 5383 vol 0.02
sox "$work/loud.wav" "$work/loud-second.wav" trim 0 1
sox "$work/soft.wav" "$work/soft-second.wav" trim 0 1
sox "$work/loud-second.wav" "$work/soft-second.wav" "$work/alternating.wav"
for name in loud soft alternating; do
  lame --quiet -b 128 "$work/$name.wav" "$out/$name.mp3"
done
