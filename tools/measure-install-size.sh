#!/usr/bin/env bash
# Says how many Debian packages, and how many megabytes of them, tools/install-deps.sh would
# install for GROUPs on a machine whose dpkg database is STATUS (a copy of a fresh machine's
# /var/lib/dpkg/status): apt works the answer out against that file and this machine's package
# lists, downloads nothing and installs nothing. Run `apt-get update` first for current lists.
# Usage: measure-install-size.sh STATUS GROUP...
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 STATUS GROUP..." >&2
  exit 2
fi
status=$(realpath "$1")
shift
mapfile -t packages < <("$(dirname "$0")/install-deps.sh" --list "$@")
# An empty cache, so that every package counts as a download.
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
mkdir "$cache/partial"
# --assume-no answers apt's question, so apt stops after its summary; that exit is expected.
summary=$(apt-get -o Dir::State::status="$status" -o Dir::Cache::archives="$cache" -o Debug::NoLocking=1 \
  install --no-install-recommends --assume-no "${packages[@]}" 2>&1 || true)
counts=$(grep -oE '^[0-9]+ upgraded, [0-9]+ newly installed' <<<"$summary") || {
  echo "$0: apt gave no summary:" >&2
  echo "$summary" >&2
  exit 1
}
download=$(grep -oE 'Need to get [^ ]+ [kMG]?B' <<<"$summary" | sed 's/Need to get //' || echo "0 B")
echo "$*: ${#packages[@]} named; $counts; $download to download"
