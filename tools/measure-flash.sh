#!/usr/bin/env bash
# Measures what --flash-limit does to real music at --gain auto, 60 fps: the worst second's
# transitions and the seconds over the limit (morvek-capture --flash-report), the median band
# grey of the frames the music makes LOUD, the frame-by-frame correlation of the band's mean
# grey with the same capture without the limit, and the limiter's cost per frame
# (morvek-bench). The recordings come from Debian's asc-music and pingus-data packages,
# downloaded into a temporary folder and never kept.
# Usage: measure-flash.sh [BUILD_DIR] [SECONDS]   (default build, 30)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
seconds=${2:-30}
capture="$build_dir/morvek-capture"
stats="$build_dir/morvek-frame-stats"
grey="$build_dir/morvek-band-grey"
bench="$build_dir/morvek-bench"
for program in "$capture" "$stats" "$grey" "$bench"; do
  [ -x "$program" ] || { echo "build $program first (make)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download -qq asc-music pingus-data >/dev/null 2>&1) ||
  { echo "asc-music and pingus-data could not be downloaded"; exit 1; }
for package in "$work"/*.deb; do dpkg-deb -x "$package" "$work/root"; done
songs=("$work/root/usr/share/games/asc/music/time_to_strike.mp3"
       "$work/root/usr/share/games/pingus/data/music/goin_march.it"
       "$work/root/usr/share/games/pingus/data/music/pingus-2.it")

# run NAME WAV OPTIONS...: a lossless capture; its --flash-report line into NAME.report,
# its band greys into NAME.grey.
run() {
  local name=$1 wav=$2
  shift 2
  "$capture" --lossless --gain auto --fps 60 --seconds "$seconds" --flash-report "$@" "$wav" "$work/$name.mkv" \
    2>/dev/null > "$work/$name.report"
  ffmpeg -v error -i "$work/$name.mkv" -f rawvideo -pix_fmt bgr0 - | tee >("$stats" | tail -n +2 > "$work/$name.stats") |
    "$grey" > "$work/$name.grey"
  rm "$work/$name.mkv"
}

# figures NAME: worst-second transitions, seconds over, median band grey of the frames LOUD
# without the limit, correlation of band grey with the capture without the limit.
figures() {
  local worst over
  worst=$(sed -n 's/.*at most \([0-9]*\) transitions.*/\1/p' "$work/$1.report")
  over=$(sed -n 's/.*; \([0-9]* of [0-9]*\) seconds.*/\1/p' "$work/$1.report")
  paste "$work/plain.stats" "$work/$1.grey" "$work/plain.grey" | awk -v worst="$worst" -v over="$over" '
    $2 == "LOUD" { loud[++n] = $5 }
    { x = $5; y = $6; sx += x; sy += y; sxx += x * x; syy += y * y; sxy += x * y; m++ }
    END {
      asort(loud)
      median = n == 0 ? 0 : (n % 2 ? loud[(n + 1) / 2] : (loud[n / 2] + loud[n / 2 + 1]) / 2)
      r = (m * sxy - sx * sy) / sqrt((m * sxx - sx * sx) * (m * syy - sy * sy))
      printf "%6s %9s %12.1f %12.3f", worst, over, median, r
    }'
}

cost=$("$bench" --benchmark_filter='BM_FlashLimiter$' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { print $4, $5 }')
echo "--gain auto, 60 fps, $seconds s; the limiter's cost per frame (CPU, median of 5): $cost"
printf '%-18s %-8s %6s %9s %12s %12s\n' recording limit worst over-secs median-grey correlation
for song in "${songs[@]}"; do
  name=$(basename "$song")
  ffmpeg -v error -i "$song" -t "$seconds" -ac 2 -ar 44100 "$work/song.wav"
  run plain "$work/song.wav"
  run limited "$work/song.wav" --flash-limit
  printf '%-18s %-8s %s\n' "$name" none "$(figures plain)"
  printf '%-18s %-8s %s\n' "$name" limited "$(figures limited)"
done
