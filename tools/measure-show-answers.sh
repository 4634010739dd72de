#!/usr/bin/env bash
# Measures how fast the desktop show answers without showing anything: --help, --version,
# a bad option, and a named music file it refuses (missing, text, an Ogg cut short), with no
# display and SDL's dummy sound driver. Prints the median and the largest of RUNS runs in ms.
# Usage: measure-show-answers.sh [BUILD_DIR] [RUNS]   (default build; 20 runs)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-20}
show="$(realpath "$build_dir")/morvek"
[ -x "$show" ] || { echo "build $show first (make)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "these are words, not music" > "$work/notes.txt"
sox -V1 -n -r 44100 -c 2 "$work/loud.ogg" synth 30 whitenoise vol 0.8
head -c 3000 "$work/loud.ogg" > "$work/cut.ogg"
cd "$work"

# One case: its name, then the arguments. Exit codes 0 and 2 are both answers.
measure() {
  local name=$1
  shift
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$show" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk -v n="$name" '{ t[NR] = $1 } END { printf "%-22s median %4d ms  max %4d ms\n", n, t[int((NR + 1) / 2)], t[NR] }'
}

echo "$runs runs each"
measure help --help
measure version --version
measure bad-option --loud
measure missing-file gone.ogg
measure text-file notes.txt
measure ogg-cut-short cut.ogg
