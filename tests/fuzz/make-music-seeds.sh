#!/usr/bin/env bash
# Writes the music fuzz targets' seeds into DIR: a few hundredths of a second in each format the
# programs are tested with, and the odd files they must refuse or play. Needs sox, lame, ffmpeg.
# Usage: make-music-seeds.sh DIR      (idempotent: the files are made anew each time)
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
tone="synth 0.05 sine 440 vol 0.5"

sox -n -r 44100 -c 2 -b 16 stereo.wav $tone
sox -n -r 8000 -c 1 -b 8 mono8k.wav $tone
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=0.02,volume=18dB" -c:a pcm_f32le float.wav
sox -n -r 96000 -c 2 -b 24 hi.flac $tone
sox -n -r 44100 -c 6 six.flac $tone
sox -n -r 22050 -c 1 a.ogg $tone && sox -n -r 48000 -c 2 b.ogg $tone && cat a.ogg b.ogg > chained.ogg && rm a.ogg b.ogg
sox -n -r 44100 -c 2 tone.aiff $tone
sox -V1 -n -r 44100 -c 2 -t wav - $tone | lame --quiet - tone.mp3
{ head -c 2048 /dev/zero; cat tone.mp3; } > junk-then.mp3
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=0.05" -c:a libopus opus.ogg
sox -n -r 44100 -c 1 -b 16 one-sample.wav trim 0 1s
# A WAV header that says 1 Hz and 65535 channels: the header alone, with a little data.
printf 'RIFF\x2c\x01\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x01\x00\x00\x00\x02\x00\x00\x00\x02\x00\x10\x00data\x08\x01\x00\x00' > one-hz.wav
head -c 264 /dev/urandom >> one-hz.wav
printf 'RIFF\x2c\x01\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\xff\xff\x44\xac\x00\x00\x00\x00\x00\x00\xfe\xff\x10\x00data\x08\x01\x00\x00' > many-channels.wav
head -c 264 /dev/zero >> many-channels.wav
