#!/usr/bin/env bash
# CPU time (user + system, /usr/bin/time) of a 1080p60 capture of the demo track with --fill
# (the show drawn 1366x768 and scaled over the whole frame) against the same capture without
# it (1024x768 scaled into 1440x1080 on black); the target is a ratio of 1.2 or less. The two
# run ROUNDS times, turn about, and the least CPU time of each counts: on a shared machine the
# encoder's CPU time swings by a tenth from run to run.
# Usage: measure-fill-capture.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (default build, 25, 3)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
seconds=${2:-25}
rounds=${3:-3}
capture="$build_dir/morvek-capture"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null

# Prints the CPU seconds the command took.
cpu_seconds() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.1f", $1 + $2 }' "$work/time"
}
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

classic=; filled=
for _ in $(seq "$rounds"); do
  classic=$(least "$classic" "$(cpu_seconds "$capture" --size 1080p --seconds "$seconds" "$work/demo.mp3" "$work/classic.mp4")")
  filled=$(least "$filled" "$(cpu_seconds "$capture" --fill --size 1080p --seconds "$seconds" "$work/demo.mp3" "$work/filled.mp4")")
done

echo "${seconds} s of 1080p60 of the demo track: CPU seconds (least of $rounds)"
echo "morvek-capture --size 1080p          $classic"
echo "morvek-capture --fill --size 1080p   $filled"
awk -v a="$filled" -v b="$classic" 'BEGIN { printf "ratio (target <= 1.2)                %.2f\n", a / b }'
