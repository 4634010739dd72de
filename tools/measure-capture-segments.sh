#!/usr/bin/env bash
# The segmented capture side by side in one run, on the first two processors and on all of them:
# - wall time and peak memory of a 1080p60 capture of SECONDS of the demo track, for each format
#   (H.264 and lossless FFV1; more as FORMATS), and the ratio of all processors to two;
# - the same without --segments, the capture's one encoder;
# - x264 alone on the same frames (ffmpeg from raw YUV 4:2:0, as the capture's H.264 settings);
# - the H.264 file's size and SSIM against the lossless frames, beside one encoder's at the same CRF;
# - the peak memory at 2160p60 (16 s: eight segments) and at 4320p60 (4 s), and whether the
#   videos are the same bytes on two and on all processors.
# Usage: measure-capture-segments.sh [CAPTURE] [SECONDS]   (build/morvek-capture, 30)
# FORMATS="name:options:extension ..." replaces the formats (default "h264::mp4 ffv1:--lossless:mkv").
set -euo pipefail
cd "$(dirname "$0")/.."

capture=${1:-build/morvek-capture}
seconds=${2:-30}
read -r -a formats <<<"${FORMATS:-h264::mp4 ffv1:--lossless:mkv}"
[ -x "$capture" ] || { echo "build $capture first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
./tools/make-demo-track.sh "$work/demo.mp3" >/dev/null

source tools/processor-sets.sh
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "processors: two = $two, all = $all (${#cpus[@]}); load average at the start: $(load)"

# Runs a command on processors $1 and prints "wall-seconds peak-MiB cpu-seconds". On a shared
# machine the wall time follows the others' load; the CPU time (user and system) much less.
measure() {
  local set=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" taskset -c "$set" "$@" >/dev/null 2>&1
  awk '{ printf "%.1f %.0f %.1f\n", $1, $2 / 1024, $3 + $4 }' "$work/time"
}

report() {  # name wall-two mib-two cpu-two wall-all mib-all cpu-all same
  awk -v n="$1" -v a="$2" -v am="$3" -v ac="$4" -v b="$5" -v bm="$6" -v bc="$7" -v same="$8" 'BEGIN {
    printf "%-30s two %6.1f s (cpu %6.1f) %6d MiB   all %6.1f s (cpu %6.1f) %6d MiB   all/two %.2f   same: %s\n",
      n, a, ac, am, b, bc, bm, b / a, same }'
}


echo "== $seconds s of music at 1080p60"
for format in "${formats[@]}"; do
  IFS=: read -r name options extension <<<"$format"
  read -r -a extra <<<"$options"
  for tag in segments single; do
    binary=("$capture")
    [ "$tag" = single ] || binary+=(--segments)
    read -r t2 m2 c2 < <(measure "$two" "${binary[@]}" --size 1080p --seconds "$seconds" "${extra[@]}" "$work/demo.mp3" \
      "$work/$tag-$name-two.$extension")
    read -r ta ma ca < <(measure "$all" "${binary[@]}" --size 1080p --seconds "$seconds" "${extra[@]}" "$work/demo.mp3" \
      "$work/$tag-$name-all.$extension")
    same=$(cmp -s "$work/$tag-$name-two.$extension" "$work/$tag-$name-all.$extension" && echo yes || echo no)
    report "$name ($tag)" "$t2" "$m2" "$c2" "$ta" "$ma" "$ca" "$same"
  done
done

echo "== x264 alone on the same frames (ffmpeg from raw YUV 4:2:0, veryfast, CRF 23, its own threads)"
"$capture" --size 1080p --seconds "$seconds" --lossless "$work/demo.mp3" "$work/frames.mkv" >/dev/null 2>&1
ffmpeg -v error -i "$work/frames.mkv" -an -pix_fmt yuv420p -f rawvideo "$work/frames.yuv"
x264=(ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 60 -i "$work/frames.yuv"
      -c:v libx264 -preset veryfast -crf 23 "$work/x264.mp4")
read -r x2 xm2 xc2 < <(measure "$two" "${x264[@]}")
read -r xa xma xca < <(measure "$all" "${x264[@]}")
report "x264 alone" "$x2" "$xm2" "$xc2" "$xa" "$xma" "$xca" "-"
rm -f "$work/frames.yuv"

echo "== size and SSIM of the H.264 file against the lossless frames (CRF 23)"
ssim() {
  ffmpeg -v info -i "$1" -i "$work/frames.mkv" -lavfi "[1:v]format=yuv420p[ref];[0:v][ref]ssim" -f null - 2>&1 |
    sed -n 's/.*SSIM.* All:\([0-9.]*\).*/\1/p'
}
for tag in segments single; do
  file="$work/$tag-h264-all.mp4"
  [ -f "$file" ] || continue
  awk -v n="$tag" -v b="$(stat -c %s "$file")" -v s="$(ssim "$file")" \
    'BEGIN { printf "%-10s %8.1f MB   SSIM %s\n", n, b / 1e6, s }'
done

echo "== peak memory at larger sizes (H.264)"
for size in 2160p:16 7680x4320:4; do
  IFS=: read -r frame length <<<"$size"
  for tag in segments single; do
    binary=("$capture")
    [ "$tag" = single ] || binary+=(--segments)
    read -r t2 m2 c2 < <(measure "$two" "${binary[@]}" --size "$frame" --seconds "$length" "$work/demo.mp3" "$work/big-two.mp4")
    read -r ta ma ca < <(measure "$all" "${binary[@]}" --size "$frame" --seconds "$length" "$work/demo.mp3" "$work/big-all.mp4")
    same=$(cmp -s "$work/big-two.mp4" "$work/big-all.mp4" && echo yes || echo no)
    report "$frame, $length s ($tag)" "$t2" "$m2" "$c2" "$ta" "$ma" "$ca" "$same"
  done
done
echo "load average at the end: $(load)"
