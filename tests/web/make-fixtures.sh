#!/usr/bin/env bash
# Writes the page tests' music files into OUTDIR: loud.mp3 (noise over a chord on the
# ten loudness bins), soft.mp3 (a quiet 5383 Hz tone on the soft bin, bin 250) and
# alternating.mp3 (one second of each, in turn), beat.mp3 (a tenth of a second of the loud
# sound and a tenth of silence, in turn: ten swings a second). The page loops them. Beside them: long.mp3,
# two hours of the loud sound at 8 kbit/s (one minute encoded once and repeated, since MP3
# frames stand alone), empty.mp3, text.mp3 (words, not sound), quiet.mp3 (the loud sound
# 30 dB down), microphone.wav (alternating, as 16-bit PCM for the fake capture device),
# video.wav (alternating twice, four seconds of 16-bit PCM, for the page's video), and
# one.mp3, two.mp3, three.mp3: loud, soft and loud for 1.5 s each, a short album for the lists; first.mp3 and
# second.mp3, tagged, for the media session. For the video of a
# list and of odd sound: rate48.wav (loud and soft in turn, two seconds at 48 kHz), surround.wav (two seconds of 5.1:
# a quiet tone in front, loud tones in the centre and the surrounds each first half-second, more than a plain sum
# into stereo keeps within full scale) float8.wav (a second of 32-bit float at 8 times full scale) and nine.wav (nine channels, one
# more than morvek plays). band-loud.wav and band-soft.wav (the loud sound, and 12 dB down, for three seconds) for
# the video's grain. tune.xm, the start of a tracker module; loud48.opus, three
# seconds of Opus at 48 kHz. For the picture behind the band: behind.jpg, behind.png and behind.webp (one gradient
# of 800 x 400, wider than the video, so that it is scaled and cropped to cover), not-a-picture.png (words), and
# video.wav's sound with art.jpg or art.png as its cover in its tags: covered.flac (a FLAC picture, lossless sound),
# covered.mp3 (ID3v2 APIC) and covered.m4a (MP4 covr, AAC).
# Usage: make-fixtures.sh OUTDIR
set -euo pipefail
# The same noise in every build. The page's frames match morvek-capture's only to the last bits of a float: Debian
# builds the capture's kissfft with -ffast-math, the page's is built without it, and the browser decodes an MP3
# itself. Now and then such a difference moves a pixel of one frame: with sox's noise new in every build, the video
# tests failed in about one build in fifteen, at a frame of that build's noise.
export SOX_OPTS=-R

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
sox "$work/loud.wav" "$work/loud-tenth.wav" trim 0 0.1 pad 0 0.1
sox "$work/loud-tenth.wav" "$work/beat.wav" repeat 19
for name in loud soft alternating beat; do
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

# The media session's tracks, 12 s each, with ID3 tags: first.mp3 (loud, with a cover picture) and
# second.mp3 (soft, without one).
convert -size 16x16 xc:'#808080' "$work/cover.png"
sox "$work/loud.wav" "$work/loud.wav" "$work/loud.wav" "$work/first.wav"
sox "$work/soft.wav" "$work/soft.wav" "$work/soft.wav" "$work/second.wav"
lame --quiet -b 128 --tt 'First Song' --ta 'The Testers' --tl 'Fixtures' --ti "$work/cover.png" \
  "$work/first.wav" "$out/first.mp3"
lame --quiet -b 128 --tt 'Second Song' --ta 'The Testers' --tl 'Fixtures' "$work/second.wav" "$out/second.mp3"

# The video of a list and of odd sound.
sox "$work/loud-second.wav" "$work/soft-second.wav" -r 48000 -b 16 "$out/rate48.wav"
# Tones rather than noise, which Opus keeps as a waveform: their peaks are the mix's. On three of the loudness bins
# (100, 200 and 50 of 2048 at 44.1 kHz), each the first half of every second; commas in a filter's arguments escaped.
first_half='lt(mod(t\,1)\,0.5)'
tone() { echo "$1*sin(2*PI*$2*t)"; }
loud() { echo "$(tone 0.9 "$1")*$first_half"; }
ffmpeg -nostdin -loglevel error -y -f lavfi \
  -i "aevalsrc=$(tone 0.1 440)|$(tone 0.1 440)|$(loud 2153.3)|0|$(loud 4306.6)|$(loud 1076.7):c=5.1:s=44100:d=2" \
  -c:a pcm_s16le "$out/surround.wav"
ffmpeg -nostdin -loglevel error -y -f lavfi -i 'aevalsrc=8*sin(2*PI*440*t):c=stereo:s=44100:d=1' -c:a pcm_f32le \
  "$out/float8.wav"
sox -n -r 44100 -c 9 -b 16 "$out/nine.wav" synth 0.5 sine 440

# Opus at 48 kHz, three seconds of the loud sound: its end lies inside its last packet.
sox "$work/loud.wav" -r 48000 "$work/loud48.wav" trim 0 3
ffmpeg -nostdin -loglevel error -y -i "$work/loud48.wav" -c:a libopus -b:a 96k "$out/loud48.opus"

# The start of a tracker module (the desktop plays them; the browser does not): XM's signature and nothing to play.
{ printf 'Extended Module: morvek test module\x1a'; head -c 400 /dev/zero; } > "$out/tune.xm"

# The video's grain against the capture's: three seconds of the loud sound, and of it 12 dB down.
sox "$work/loud.wav" -b 16 "$out/band-loud.wav" trim 0 3
sox "$work/loud.wav" -b 16 "$out/band-soft.wav" trim 0 3 gain -12

convert -size 800x400 gradient:'#c04020-#2040c0' -quality 90 "$out/behind.jpg"
convert "$out/behind.jpg" "$out/behind.png"
ffmpeg -nostdin -loglevel error -y -i "$out/behind.png" -c:v libwebp -quality 80 "$out/behind.webp"
printf 'These are words, not a picture.\n' > "$out/not-a-picture.png"
convert -size 500x500 radial-gradient:'#f0e020-#6020a0' -quality 90 "$work/art.jpg"
convert "$work/art.jpg" "$work/art.png"
ffmpeg -nostdin -loglevel error -y -i "$out/video.wav" -i "$work/art.png" -map 0:a -map 1:v -c:a flac -c:v copy \
  -disposition:v attached_pic -metadata:s:v comment='Cover (front)' "$out/covered.flac"
lame --quiet -b 128 --ti "$work/art.jpg" "$out/video.wav" "$out/covered.mp3"
ffmpeg -nostdin -loglevel error -y -i "$out/video.wav" -i "$work/art.jpg" -map 0:a -map 1:v -c:a aac -c:v copy \
  -disposition:v attached_pic "$out/covered.m4a"
