#!/usr/bin/env bash
# Start-up on a large playlist in VLC's M3U form (#EXTINF and an absolute path per entry,
# about 220 bytes each), its entries going round three generated two-second tracks:
# - morvek under a private Xvfb with SDL's dummy sound: the time to its settings window (the
#   list has been read), and, OK pressed at once, to the line "track 1 of N" (the first track
#   starts, with the show's first frame), and its peak memory (RSS);
# - morvek-capture --seconds 1 on the same list, and on a list of CAPTURE_ENTRIES: its whole
#   run and peak memory.
# - a drop on a running show, of the same list and of a folder of DROP_FOLDER_FILES (default
#   50000) sound files: ffmpeg grabs the screen at 50 frames a second while the show plays white
#   noise, and the longest run of identical grabs is how long the picture stood still; also when
#   the dropped list's first line came. The drop is made by build/morvek-drop (DROP_TOOL), as a
#   file manager makes it.
# A capture still running after CAPTURE_TIMEOUT seconds (default 900) is stopped and said so.
# SKIP_CAPTURE=1 measures the show alone, SKIP_DROP=1 leaves out the drops. CPU times are printed
# beside the wall-clock ones.
# Usage: measure-large-playlist.sh [BUILD_DIR] [ENTRIES] [CAPTURE_ENTRIES]
#        (default build, 1000000 and 100000)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(realpath "${1:-build}")
entries=${2:-1000000}
capture_entries=${3:-100000}
capture_timeout=${CAPTURE_TIMEOUT:-900}
show="$build_dir/morvek"
capture="$build_dir/morvek-capture"
[ -x "$show" ] && [ -x "$capture" ] || { echo "build $show and $capture first (make)"; exit 1; }
settings_caption="\"who cares? idiot! i certainly don't.\""

work=$(mktemp -d)
xvfb_pid=
show_pid=
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
album="$work/Music/Some Artist Name/Some Album Title (Deluxe Edition, Remastered 2019)"
mkdir -p "$album"
for n in 1 2 3; do
  # White noise: its picture moves every frame, so that a still one is a picture held.
  sox -V1 -n -r 44100 -c 2 "$album/0$n - A Track Title of an Ordinary Length.wav" synth 2 whitenoise vol 0.5
done
# list.m3u with N entries.
make_list() {
  awk -v n="$1" -v album="$album" 'BEGIN {
    print "#EXTM3U"
    for (i = 0; i < n; i++) {
      k = i % 3 + 1
      printf "#EXTINF:2,Some Artist Name - A Track Title of an Ordinary Length (%d)\n%s/0%d - A Track Title of an Ordinary Length.wav\n", i, album, k
    }
  }' > "$2"
}
make_list "$entries" "$work/large.m3u"
make_list "$capture_entries" "$work/capture.m3u"
printf 'playlist of %d entries: %d MB; of %d entries: %d MB\n' "$entries" $(( $(stat -c %s "$work/large.m3u") >> 20 )) \
  "$capture_entries" $(( $(stat -c %s "$work/capture.m3u") >> 20 ))

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# The show.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 display_number <"$work/display"
export DISPLAY=":$display_number"
start=$(now_ms)
SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M %U %S' -o "$work/show-rss" "$show" "$work/large.m3u" >"$work/show-out" 2>"$work/show-err" &
show_pid=$!
settings_ms= first_ms=
deadline=$(( start + 600000 ))
while [ "$(now_ms)" -lt "$deadline" ]; do
  if [ -z "$settings_ms" ]; then
    window=$(xdotool search --onlyvisible --name "^${settings_caption//\?/\\?}\$" 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
      settings_ms=$(( $(now_ms) - start ))
      xdotool key --window "$window" Return 2>/dev/null || true
    fi
  elif grep -q "^track 1 of" "$work/show-out"; then
    first_ms=$(( $(now_ms) - start ))
    break
  fi
  sleep 0.02
done
window=$(xdotool search --onlyvisible --name '^morvek$' 2>/dev/null | head -1 || true)
[ -n "$window" ] && xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
wait "$show_pid" || true
show_pid=
read -r show_rss show_user show_system < <(tail -1 "$work/show-rss")
printf 'morvek, %d entries: settings window after %s ms, "%s" after %s ms, peak RSS %d MB, CPU %s s user %s s system\n' \
  "$entries" "${settings_ms:-?}" "$(grep -m1 '^track 1 of' "$work/show-out" || echo 'track 1')" "${first_ms:-?}" \
  $(( show_rss / 1024 )) "$show_user" "$show_system"
# A loaded machine stretches the times: say how loaded it was.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

# Drops on a running show.
drop_tool=${DROP_TOOL:-$build_dir/morvek-drop}
[ -x "$drop_tool" ] || drop_tool=$(realpath build/morvek-drop 2>/dev/null || true)
if [ "${SKIP_DROP:-0}" != 1 ] && [ -x "$drop_tool" ]; then
  sox -V1 -n -r 44100 -c 2 "$work/noise.wav" synth 40 whitenoise vol 0.5
  mkdir -p "$work/folder"
  python3 -c 'import os, sys
for i in range(int(sys.argv[3])): os.link(sys.argv[1], os.path.join(sys.argv[2], "%06d.wav" % i))' \
    "$album/01 - A Track Title of an Ordinary Length.wav" "$work/folder" "${DROP_FOLDER_FILES:-50000}"
  drop_case() {
    local name=$1 dropped=$2
    SDL_AUDIODRIVER=dummy "$show" "$work/noise.wav" >"$work/drop-out" 2>"$work/drop-err" &
    show_pid=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name "^${settings_caption//\?/\\?}\$" 2>/dev/null | head -1)
    xdotool key --window "$window" Return 2>/dev/null || true
    timeout 20 bash -c "until grep -q '^track 1 of 1' '$work/drop-out'; do sleep 0.02; done" || true
    window=$(xdotool search --sync --onlyvisible --name '^morvek$' 2>/dev/null | head -1)
    ffmpeg -y -nostdin -loglevel error -f x11grab -framerate 50 -video_size 1024x768 -i "$DISPLAY" -t 6 \
      -f framemd5 "$work/frames.md5" &
    local grab_pid=$!
    sleep 1
    local dropped_at
    dropped_at=$(now_ms)
    "$drop_tool" "$window" "$dropped" || true
    local answered=$(( $(now_ms) - dropped_at ))
    timeout 60 bash -c "until [ \$(grep -c '^track 1 of' '$work/drop-out') -ge 2 ]; do sleep 0.02; done" || true
    local first=$(( $(now_ms) - dropped_at ))
    wait "$grab_pid" || true
    xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
    wait "$show_pid" || true
    show_pid=
    local still
    still=$(grep -v '^#' "$work/frames.md5" | awk -F, '
      { md5 = $6; gsub(/ /, "", md5); if (md5 == last) run++; else run = 1; last = md5; if (run > most) most = run }
      END { print most + 0 }')
    printf 'drop of %s on a playing show: longest still picture %d grabs (%d ms) in 6 s at 50 a second;' \
      "$name" "$still" $(( still * 20 ))
    printf ' drop answered after %d ms, "%s" after %d ms\n' "$answered" \
      "$(grep '^track 1 of' "$work/drop-out" | sed -n 2p | cut -c1-24)" "$first"
  }
  drop_case "the list of $entries entries" "$work/large.m3u"
  drop_case "a folder of ${DROP_FOLDER_FILES:-50000} files" "$work/folder"
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
fi

[ "${SKIP_CAPTURE:-0}" = 1 ] && exit 0
# The capture.
for list in large capture; do
  count=$([ "$list" = large ] && echo "$entries" || echo "$capture_entries")
  start=$(now_ms)
  status=0
  /usr/bin/time -f '%M %U %S' -o "$work/capture-rss" timeout "$capture_timeout" "$capture" --seconds 1 --fps 1 --size 64x48 \
    --lossless "$work/$list.m3u" "$work/out.mkv" >/dev/null 2>"$work/capture-err" || status=$?
  took=$(( $(now_ms) - start ))
  if [ "$status" = 124 ]; then
    printf 'morvek-capture --seconds 1, %d entries: still starting after %d s, stopped\n' "$count" "$capture_timeout"
  else
    read -r capture_rss capture_user capture_system < <(tail -1 "$work/capture-rss")
    printf 'morvek-capture --seconds 1, %d entries: %d ms, peak RSS %d MB, CPU %s s user %s s system\n' "$count" \
      "$took" $(( capture_rss / 1024 )) "$capture_user" "$capture_system"
  fi
  rm -f "$work/out.mkv"
done
