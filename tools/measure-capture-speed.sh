#!/usr/bin/env bash
# CPU time (user + system, /usr/bin/time) of a 1080p60 video at CRF 23, x264 preset veryfast,
# made three ways from the same seconds of the demo track:
#   morvek-capture --size 1080p;
#   morvek-capture --fill --size 1080p (the show drawn 1366x768, scaled over the whole frame);
#   its ratio to the first is the cost of filling the frame; the target is 1.2 or less;
#   ffmpeg taking the same frames from a lossless capture (the show drawn at 1024x768),
#   scaling them to 1080p as the capture does (point sampling, centred on black) and
#   encoding them with the same x264 and AAC settings; the target is a ratio of 0.8 or less;
#   ffmpeg's own spectrum visualisers (showspectrum, showfreqs) on the music, at the same
#   size, rate, preset and CRF: beside it, for those who would reach for them; not a target.
# The two that are compared run ROUNDS times, turn about, and the least CPU time of each
# counts: on a shared machine the encoder's CPU time swings by a tenth from run to run.
# Usage: measure-capture-speed.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (default build, 10, 3)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
seconds=${2:-10}
rounds=${3:-3}
capture="$build_dir/morvek-capture"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null
x264=(-c:v libx264 -preset veryfast -crf 23 -c:a aac -b:a 192k)

# Prints the CPU seconds the command took.
cpu_seconds() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 + $2 }' "$work/time"
}

"$capture" --lossless --seconds "$seconds" "$work/demo.mp3" "$work/frames.mkv" 2>/dev/null

ours=; theirs=; filled=
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
for _ in $(seq "$rounds"); do
  ours=$(least "$ours" "$(cpu_seconds "$capture" --size 1080p --seconds "$seconds" "$work/demo.mp3" "$work/ours.mp4")")
  filled=$(least "$filled" "$(cpu_seconds "$capture" --fill --size 1080p --seconds "$seconds" "$work/demo.mp3" \
    "$work/filled.mp4")")
  theirs=$(least "$theirs" "$(cpu_seconds ffmpeg -v error -y -i "$work/frames.mkv" \
    -vf "scale=1440:1080:flags=neighbor,pad=1920:1080:240:0:black,format=yuv420p" "${x264[@]}" "$work/theirs.mp4")")
done
spectrum=$(cpu_seconds ffmpeg -v error -y -i "$work/demo.mp3" -t "$seconds" -filter_complex \
  "[0:a]showspectrum=s=1920x1080:slide=scroll,fps=60,format=yuv420p[v]" -map "[v]" -map 0:a "${x264[@]}" \
  "$work/spectrum.mp4")
freqs=$(cpu_seconds ffmpeg -v error -y -i "$work/demo.mp3" -t "$seconds" -filter_complex \
  "[0:a]showfreqs=s=1920x1080:rate=60,format=yuv420p[v]" -map "[v]" -map 0:a "${x264[@]}" "$work/freqs.mp4")

echo "${seconds} s of 1080p60, CRF 23, veryfast: CPU seconds (least of $rounds for the first three)"
echo "morvek-capture --size 1080p        $ours"
echo "ffmpeg scaling + encoding frames   $theirs"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (target <= 0.8)             %.2f\n", a / b }'
echo "morvek-capture --fill --size 1080p $filled"
awk -v a="$filled" -v b="$ours" 'BEGIN { printf "ratio to without (target <= 1.2)  %.2f\n", a / b }'
echo "ffmpeg showspectrum                $spectrum"
echo "ffmpeg showfreqs                   $freqs"
