#!/usr/bin/env bash
# Writes the page tests' music files into OUTDIR: loud.mp3 (noise over a chord on the
# ten loudness bins), soft.mp3 (a quiet 5383 Hz tone on the soft bin, bin 250) and
# alternating.mp3 (one second of each, in turn). The page loops them. Beside them: long.mp3,
# two hours of the loud sound at 8 kbit/s (one minute encoded once and repeated, since MP3
# frames stand alone), empty.mp3, text.mp3 (words, not sound), quiet.mp3 (the loud sound
# 30 dB down), microphone.wav (alternating, as 16-bit PCM for the fake capture device),
# video.wav (alternating twice, four seconds of 16-bit PCM, for the page's video), and
# one.mp3, two.mp3, three.mp3: loud, soft and loud for 1.5 s each, a short album for the lists.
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

loudness_chord 60
sox -n -r 8000 -c 1 "$work/long-minute.wav" synth 60 pinknoise vol 0.3 "${chord[@]}" gain -n -1
lame --quiet -t -b 8 "$work/long-minute.wav" "$work/long-minute.mp3"
: > "$out/long.mp3"
for _ in $(seq 120); do cat "$work/long-minute.mp3" >> "$out/long.mp3"; done

: > "$out/empty.mp3"
printf 'These are words, not sound.\n' > "$out/text.mp3"
sox "$work/loud.wav" "$work/quiet.wav" gain -30
lame --quiet -b 128 "$work/quiet.wav" "$out/quiet.mp3"
sox "$work/alternating.wav" -b 16 "$out/microphone.wav"
# The page's video: four seconds, loud and soft in turn, as 16-bit PCM (video.wav).
sox "$work/alternating.wav" "$work/alternating.wav" -b 16 "$out/video.wav"

# A short album for the lists: one.mp3 and three.mp3 loud, two.mp3 soft, 1.5 s each.
sox "$work/loud.wav" "$work/one.wav" trim 0 1.5
sox "$work/soft.wav" "$work/two.wav" trim 0 1.5
cp "$work/one.wav" "$work/three.wav"
for name in one two three; do
  lame --quiet -b 128 "$work/$name.wav" "$out/$name.mp3"
done
