#!/usr/bin/env bash
# Wall time of a 1080p60 capture (CRF 23, x264 veryfast) of SECONDS of the demo track on the
# first two processors and on all of them, against the music's length; and whether the two
# videos are the same bytes (the encoder's thread count is fixed, not taken from the machine).
# Each capture runs ROUNDS times, turn about, and the median counts.
# Other captures (OTHER..., say builds with other thread counts) are measured beside it.
# Usage: measure-capture-cores.sh [CAPTURE] [SECONDS] [ROUNDS] [OTHER...]   (build/morvek-capture, 60, 3)
set -euo pipefail
cd "$(dirname "$0")/.."

capture=${1:-build/morvek-capture}
seconds=${2:-60}
rounds=${3:-3}
others=("${@:4}")
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null

source tools/processor-sets.sh

wall_seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

binaries=("$capture" "${others[@]}")
declare -A times
for round in $(seq "$rounds"); do
  for b in "${!binaries[@]}"; do
    for cores in two all; do
      set=${!cores}
      t=$(wall_seconds taskset -c "$set" "${binaries[$b]}" --size 1080p --seconds "$seconds" "$work/demo.mp3" \
        "$work/$b-$cores.mp4")
      times[$b-$cores]+="$t "
      echo "round $round: ${binaries[$b]} on $cores ($set): $t s" >&2
    done
  done
done

echo "$seconds s of music, 1080p60, CRF 23, veryfast: wall seconds, median of $rounds (times the music's length)"
for b in "${!binaries[@]}"; do
  for cores in two all; do
    m=$(tr ' ' '\n' <<<"${times[$b-$cores]}" | grep . | median)
    awk -v n="${binaries[$b]}" -v c="$cores" -v m="$m" -v s="$seconds" \
      'BEGIN { printf "%-40s %-4s %7.1f s  %.2fx\n", n, c, m, m / s }'
  done
  if cmp -s "$work/$b-two.mp4" "$work/$b-all.mp4"; then same=yes; else same=no; fi
  echo "${binaries[$b]}: same bytes on two and on all processors: $same"
done
