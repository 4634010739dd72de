#!/usr/bin/env bash
# Writes the picture-file fuzz target's seeds into DIR: small JPEG, PNG and WebP files in the
# forms cameras, editors and taggers write (progressive, grey, palette, 16-bit, interlaced, alpha).
# Usage: make-picture-seeds.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
picture=(-size 24x16 gradient:red-blue)
convert "${picture[@]}" -quality 90 "$out/baseline.jpg"
convert "${picture[@]}" -interlace Plane "$out/progressive.jpg"
convert "${picture[@]}" -colorspace Gray "$out/grey.jpg"
convert "${picture[@]}" -sampling-factor 1x1 "$out/no-subsampling.jpg"
convert "${picture[@]}" "PNG24:$out/rgb.png"
convert "${picture[@]}" -alpha set -channel A -evaluate set 50% "PNG32:$out/alpha.png"
convert "${picture[@]}" -colors 8 "PNG8:$out/palette.png"
convert "${picture[@]}" -depth 16 "PNG48:$out/deep.png"
convert "${picture[@]}" -colorspace Gray -depth 1 "$out/bilevel.png"
convert "${picture[@]}" -interlace PNG "PNG24:$out/interlaced.png"
convert "${picture[@]}" -quality 80 "$out/lossy.webp"
convert "${picture[@]}" -define webp:lossless=true "$out/lossless.webp"
convert "${picture[@]}" -alpha set -channel A -evaluate set 50% -quality 80 "$out/alpha.webp"
