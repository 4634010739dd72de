#!/usr/bin/env bash
# Re-creates assets/cincinnati-bridge.pcx, the picture compiled into morvek, from the
# public-domain photograph that Debian's palapeli-data package ships. Needs the network
# (apt-get download) and ImageMagick; installs nothing. Builds the PCX writer with CMake
# in BUILD_DIR (default: build). Running it again gives the same file, byte for byte.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
output="$root/assets/cincinnati-bridge.pcx"
package=palapeli-data
package_version=4:22.12.3-1
photo=usr/share/palapeli/collection/cincinnati-bridge.jpg
photo_sha256=09772d09318b34a5c5edd58ee86ff462bcd2907006f31cc8e0704310f8e9ab60
width=1024
height=768

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The photograph, pinned by its checksum so that a newer package cannot change the picture.
# apt fetches as its own unprivileged user, which must be able to write the download folder.
chmod 0755 "$work"
mkdir -m 0777 "$work/download"
(cd "$work/download" && apt-get download -qq "$package=$package_version")
dpkg-deb --fsys-tarfile "$work"/download/"$package"_*.deb | tar -x -C "$work" "./$photo"
echo "$photo_sha256  $work/$photo" | sha256sum --check --quiet

# The largest 4:3 window around the centre, so the scaling below is the same on both axes.
read -r photo_width photo_height < <(identify -format '%w %h\n' "$work/$photo")
unit=$(( photo_width / 4 < photo_height / 3 ? photo_width / 4 : photo_height / 3 ))
crop_width=$(( unit * 4 ))
crop_height=$(( unit * 3 ))
crop_left=$(( (photo_width - crop_width) / 2 ))
crop_top=$(( (photo_height - crop_height) / 2 ))

cmake -S "$root" -B "$build_dir" > /dev/null
cmake --build "$build_dir" --target encode-grey-pcx -j2 > /dev/null

convert "$work/$photo" \
  -crop "${crop_width}x${crop_height}+${crop_left}+${crop_top}" +repage \
  -resize "${width}x${height}!" \
  -intensity Rec601Luma -colorspace Gray \
  -depth 8 gray:- \
  | "$build_dir/tools/encode-grey-pcx" "$width" "$height" > "$work/picture.pcx"
mv "$work/picture.pcx" "$output"
echo "wrote $output ($(stat -c %s "$output") bytes) from a ${crop_width}x${crop_height}+${crop_left}+${crop_top} crop"
