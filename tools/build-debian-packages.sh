#!/usr/bin/env bash
# Builds the Debian source package and the binary packages morvek and morvek-capture from the
# files of the git checkout SOURCE_DIR (tracked ones and new ones that git does not ignore, as
# they are now) into OUT_DIR, emptied first. dpkg-buildpackage writes its results beside the
# tree it builds, so the tree is copied to OUT_DIR/morvek-VERSION and removed afterwards: the
# checkout, its build/ directory included, is only read. DEB_BUILD_OPTIONS is passed on
# (nocheck, parallel=N). Installs nothing.
# Usage: build-debian-packages.sh SOURCE_DIR OUT_DIR
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 SOURCE_DIR OUT_DIR" >&2
  exit 2
fi
source_dir=$(realpath "$1")
out_dir=$(realpath -m "$2")

if ! git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "$0: $source_dir is not a git checkout; in an unpacked source package run dpkg-buildpackage -us -uc" >&2
  exit 1
fi
version=$(cd "$source_dir" && dpkg-parsechangelog --show-field Version)
tree=$out_dir/morvek-$version

rm -rf "$out_dir"
mkdir -p "$tree"
# Files deleted from the work tree but not yet from the index are left out, as they are gone.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do
    if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
  done |
  tar --create --null --no-recursion --files-from=- --file=-) | tar --extract --directory="$tree"

(cd "$tree" && dpkg-buildpackage --unsigned-source --unsigned-changes)
rm -rf "$tree"
