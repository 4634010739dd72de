#!/usr/bin/env bash
# Measures how bright `--gain auto` makes music that is not the demo track: the median band
# grey over the LOUD frames and the share of LOUD frames whose noise sits at the cap, on
# generated pink noise and rhythmic tones at -30, -20 and -10 dBFS RMS, a -70 dBFS hiss,
# digital silence, level steps of 20 dB down and up, and, when Debian's asc-music package can
# be downloaded, three real recordings (fetched into a temporary folder, never kept).
# Captures are lossless, so the frames measured are exactly the show's.
# Usage: measure-gain.sh [BUILD_DIR] [GAIN]   (default build, auto)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
gain=${2:-auto}
capture="$build_dir/morvek-capture"
stats="$build_dir/morvek-frame-stats"
for program in "$capture" "$stats"; do
  [ -x "$program" ] || { echo "build $program first (make)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fps=60

# at_rms IN OUT DBFS: OUT is IN with its overall RMS level set to DBFS.
at_rms() {
  local measured
  measured=$(sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
  sox "$1" "$2" gain "$(awk -v t="$3" -v m="$measured" 'BEGIN { printf "%.3f", t - m }')"
}

# Pink noise; and a beat: a quarter second of a chord of A's, a quarter second of rest.
sox -R -n -r 44100 -c 2 "$work/pink.wav" synth 20 pinknoise
sox -n -r 44100 -c 2 "$work/beat1.wav" synth 0.25 sine 220 synth 0.25 sine mix 440 synth 0.25 sine mix 880 \
  synth 0.25 sine mix 2200 fade 0.01 0.25 0.03 pad 0 0.25
sox "$work/beat1.wav" "$work/beat.wav" repeat 39
for level in -30 -20 -10; do
  at_rms "$work/pink.wav" "$work/pink$level.wav" "$level"
  at_rms "$work/beat.wav" "$work/beat$level.wav" "$level"
done
sox -R -n -r 44100 -c 2 "$work/white.wav" synth 20 whitenoise
at_rms "$work/white.wav" "$work/hiss-70.wav" -70
sox -n -r 44100 -c 2 "$work/silence.wav" trim 0 10
sox "$work/pink-10.wav" "$work/pink-30.wav" "$work/step-down.wav" trim 10 20
sox "$work/pink-30.wav" "$work/pink-10.wav" "$work/step-up.wav" trim 10 20

fixtures=(pink-30 pink-20 pink-10 beat-30 beat-20 beat-10 hiss-70 silence)
if (cd "$work" && apt-get download -qq asc-music >/dev/null 2>&1); then
  dpkg-deb -x "$work"/asc-music_*.deb "$work/asc"
  for song in "$work"/asc/usr/share/games/asc/music/*.mp3; do
    name=real-$(basename "$song" .mp3)
    ffmpeg -v error -i "$song" -t 60 "$work/$name.wav"
    fixtures+=("$name")
  done
else
  echo "(asc-music could not be downloaded: no real recordings this time)"
fi

# frames WAV: the per-frame lines of morvek-frame-stats for a capture of the whole file.
frames() {
  local seconds
  seconds=$(soxi -D "$work/$1.wav")
  "$capture" --lossless --gain "$gain" --fps "$fps" --seconds "$seconds" "$work/$1.wav" "$work/$1.mkv" 2>/dev/null
  ffmpeg -v error -i "$work/$1.mkv" -f rawvideo -pix_fmt bgr0 - | "$stats" | tail -n +2
}

echo "gain $gain, $fps fps: median band grey over LOUD frames (target 50..110), LOUD frames at the cap (target <= 10 %)"
printf '%-26s %7s %6s %11s %7s\n' fixture frames loud median-grey at-cap
for fixture in "${fixtures[@]}"; do
  frames "$fixture" > "$work/$fixture.txt"
  loud=$(awk '$2 == "LOUD"' "$work/$fixture.txt" | wc -l)
  median=$(awk '$2 == "LOUD" { print $3 }' "$work/$fixture.txt" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
  cap=$(awk '$2 == "LOUD" { n++; c += $4 } END { if (n == 0) print "-"; else printf "%.1f %%", 100 * c / n }' \
    "$work/$fixture.txt")
  printf '%-26s %7d %6d %11s %7s\n' "$fixture" "$(wc -l < "$work/$fixture.txt")" "$loud" "$median" "$cap"
done
black=$(awk '$2 != "SILENT"' "$work/silence.txt" | wc -l)
echo "silence: $black frames that are not black"

# The steps happen at 10 s.
frames step-down > "$work/down.txt"
frames step-up > "$work/up.txt"
# Down: the band darkens as the quiet part reaches the window; how long after the step is its
# grey back at 50 or more? Up: how many frames after the step sit at the cap?
awk -v fps="$fps" -v step=$((10 * fps)) '$1 >= step && $3 < 50 { dark = 1 }
  dark && $3 >= 50 { printf "step -10 -> -30 dBFS: grey back at 50 or more %.2f s after the step\n", ($1 - step) / fps; found = 1; exit }
  END { if (!found) print "step -10 -> -30 dBFS: grey not back at 50" }' "$work/down.txt"
awk -v step=$((10 * fps)) '$1 >= step && $4 == 1 { n++ } END { printf "step -30 -> -10 dBFS: %d frames at the cap after the step\n", n }' "$work/up.txt"
