#!/usr/bin/env bash
# Makes the Debian package of BUILD_DIR in OUT_DIR, emptied first. CPack stages its tree
# under OUT_DIR as well, so this never meets `make package` or another test in BUILD_DIR.
# Usage: build-deb.sh CPACK BUILD_DIR OUT_DIR
set -euo pipefail
cpack=$1 build_dir=$2 out_dir=$3
rm -rf "$out_dir"
mkdir -p "$out_dir"
"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out_dir"
