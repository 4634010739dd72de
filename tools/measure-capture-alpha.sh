#!/usr/bin/env bash
# The three --alpha formats on SECONDS (default 60) of the demo track at 1080p60, on the first two
# processors and on all of them: wall time against the music's length, the file's size, the
# capture's peak memory, and whether the two runs wrote the same bytes. Then VP9's speed settings
# (libvpx's "good" at its fastest and "realtime" at two speeds, at the capture's other settings)
# on the first SPEED_SECONDS (default 10) of the same frames, encoded by ffmpeg from the exact
# FFV1 capture on all processors: time and size, which the capture's choice stands on.
# One run each; a busy machine widens the times, not the sizes.
# Usage: measure-capture-alpha.sh [CAPTURE] [SECONDS] [SPEED_SECONDS]   (build/morvek-capture, 60, 10)
set -euo pipefail
cd "$(dirname "$0")/.."

capture=${1:-build/morvek-capture}
seconds=${2:-60}
speed_seconds=${3:-10}
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (apt-get install time)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null

mapfile -t cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
[ "${#cpus[@]}" -ge 2 ] || { echo "needs at least two processors"; exit 1; }
two="${cpus[0]},${cpus[1]}"
all=$(IFS=,; echo "${cpus[*]}")

echo "$seconds s of music at 1080p60, one run each (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-6s %-10s %9s %8s %10s %12s\n' format processors "wall s" "x music" "MB" "peak MiB"
for format in mkv mov webm; do
  options=(--alpha --size 1080p --seconds "$seconds")
  [ "$format" = mkv ] && options+=(--lossless)
  for cores in two all; do
    out="$work/$cores.$format"
    /usr/bin/time -f '%e %M' -o "$work/time" taskset -c "${!cores}" "$capture" "${options[@]}" "$work/demo.mp3" \
      "$out" 2>/dev/null >/dev/null
    read -r wall peak <"$work/time"
    awk -v f="$format" -v c="$cores (${#cpus[@]})" -v w="$wall" -v s="$seconds" -v b="$(stat -c %s "$out")" -v p="$peak" \
      'BEGIN { if (c ~ /^two/) c = "2"; else sub(/^all \(/, "", c); sub(/\)$/, "", c);
               printf "%-6s %-10s %9.1f %8.2f %10.1f %12.0f\n", f, c, w, w / s, b / 1e6, p / 1024 }'
  done
  if cmp -s "$work/two.$format" "$work/all.$format"; then same=yes; else same=no; fi
  echo "$format: the same bytes on 2 and on ${#cpus[@]} processors: $same"
  # The exact capture is the speed test's source; the others are not needed any more.
  [ "$format" = mkv ] && mv "$work/all.mkv" "$work/source.mkv"
  rm -f "$work/two.$format" "$work/all.$format"
done

echo
echo "VP9 with alpha by speed setting, $speed_seconds s of the same 1080p60 frames on ${#cpus[@]} processors"
printf '%-10s %-9s %9s %10s\n' deadline cpu-used "wall s" "MB"
for setting in "good 5" "realtime 5" "realtime 8"; do
  read -r deadline speed <<<"$setting"
  out="$work/$deadline-$speed.webm"
  /usr/bin/time -f '%e' -o "$work/time" ffmpeg -v error -y -t "$speed_seconds" -i "$work/source.mkv" -an \
    -c:v libvpx-vp9 -pix_fmt yuva420p -b:v 0 -crf 31 -deadline "$deadline" -cpu-used "$speed" -row-mt 1 \
    -tile-columns 2 -threads 8 -auto-alt-ref 0 "$out"
  printf '%-10s %-9s %9.1f %10.1f\n' "$deadline" "$speed" "$(cat "$work/time")" "$(stat -c %s "$out" | awk '{ print $1 / 1e6 }')"
done
