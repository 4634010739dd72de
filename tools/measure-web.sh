#!/usr/bin/env bash
# Measures the web build against the native one: the LOUD frame work (capture analysis
# and render) natively and in WebAssembly under node, their ratio, and the frame rate
# of the page in headless chromium, and how soon a short and a two-hour MP3 show in the page.
# Needs `make build` and `make web` first.
# Usage: measure-web.sh [BUILD_DIR [WEB_BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
web_dir=${2:-build-web}
native=$("$build_dir/morvek-frame-work-bench")
wasm=$(node --no-experimental-fetch "$web_dir/morvek-frame-work-bench.js")
echo "native: $native"
echo "wasm:   $wasm"
median() { sed -E 's/.*median ([0-9.]+) us.*/\1/' <<<"$1"; }
awk -v w="$(median "$wasm")" -v n="$(median "$native")" 'BEGIN { printf "wasm / native: %.1f\n", w / n }'

fixtures=$(mktemp -d)
trap 'rm -rf "$fixtures"' EXIT
tests/web/make-fixtures.sh "$fixtures"
node bench/web/page-frame-rate.mjs "$web_dir" "$fixtures"
node bench/web/page-music-start.mjs "$web_dir" "$fixtures"
