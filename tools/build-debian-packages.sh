#!/usr/bin/env bash
# Builds the Debian source package and the binary packages morvek and morvek-capture from a
# committed tree of the git checkout SOURCE_DIR into OUT_DIR, emptied first. REVISION is what
# `git archive` packs: a commit such as HEAD, or WORKTREE for the tracked files as they are now
# (their uncommitted edits included, as `git stash create` records them; untracked files never
# go in). When the work tree differs from a named commit, one line on standard error says how.
# dpkg-buildpackage writes its results beside the tree it builds, so the tree is unpacked into
# OUT_DIR/morvek-VERSION and removed afterwards: the checkout is only read. DEB_BUILD_OPTIONS
# is passed on (nocheck, parallel=N). With --unpack-only the tree is left there and nothing is
# built. Installs nothing.
# Usage: build-debian-packages.sh [--unpack-only] SOURCE_DIR REVISION OUT_DIR
set -euo pipefail

unpack_only=false
if [ "${1:-}" = --unpack-only ]; then
  unpack_only=true
  shift
fi
if [ $# -ne 3 ]; then
  echo "usage: $0 [--unpack-only] SOURCE_DIR REVISION OUT_DIR" >&2
  exit 2
fi
source_dir=$(realpath "$1")
revision=$2
out_dir=$(realpath -m "$3")

if ! git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "$0: $source_dir is not a git checkout; in an unpacked source package run dpkg-buildpackage -us -uc" >&2
  exit 1
fi

rm -rf "$out_dir"
if [ "$revision" = WORKTREE ]; then
  # Empty when nothing tracked has changed.
  # The record is a commit, which wants a name even where git has none configured.
  commit=$(git -C "$source_dir" -c user.name=morvek -c user.email=package@morvek.invalid stash create)
  commit=${commit:-$(git -C "$source_dir" rev-parse HEAD)}
else
  commit=$(git -C "$source_dir" rev-parse --verify --quiet "$revision^{commit}") || {
    echo "$0: $revision is not a commit of $source_dir" >&2
    exit 1
  }
  # "XY path" lines: ?? for a new file, a D for a deleted one, anything else an edit.
  mapfile -t changes < <(git -C "$source_dir" status --porcelain=v1 --untracked-files=normal)
  if [ ${#changes[@]} -gt 0 ]; then
    named=()
    for change in "${changes[@]:0:8}"; do
      case "${change:0:2}" in
        '??') named+=("${change:3} (new)") ;;
        *D*) named+=("${change:3} (deleted)") ;;
        *) named+=("${change:3} (edited)") ;;
      esac
    done
    line=$(printf '%s, ' "${named[@]}")
    line=${line%, }
    [ ${#changes[@]} -le 8 ] || line+=", and $((${#changes[@]} - 8)) more"
    echo "${0##*/}: building $revision ($(git -C "$source_dir" rev-parse --short "$commit")), leaving out what the work tree changes: $line" >&2
  fi
fi

mkdir -p "$out_dir"
unpacked=$out_dir/unpacked
mkdir "$unpacked"
git -C "$source_dir" archive --format=tar "$commit" | tar --extract --directory="$unpacked"
version=$(dpkg-parsechangelog --file "$unpacked/debian/changelog" --show-field Version)
tree=$out_dir/morvek-$version
mv "$unpacked" "$tree"

if [ "$unpack_only" = true ]; then
  exit 0
fi
(cd "$tree" && dpkg-buildpackage --unsigned-source --unsigned-changes)
rm -rf "$tree"
