#!/usr/bin/env bash
# Writes morvek's scalable icon, an SVG, to OUTPUT: the show's loud band of grey noise
# on black, with a trace of the grey bar of its soft passages across it. The noise comes
# from the show's own generator with its own seed, so every run writes the same bytes.
# Installs nothing and needs nothing but bash.
# Usage: make-icon.sh OUTPUT.svg
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTPUT.svg" >&2
  exit 2
fi
output=$1

# The icon is 64 units square; one noise grain is 2 units, so 32 grains across.
size=64
grain=2
columns=$((size / grain))
# The show's 768 rows scaled to 64 units: the loud band spans rows 202..535 (units 17..45),
# the soft bar rows 339..398 (units 28..33).
band_top=17
band_rows=14
bar_top=28
bar_height=5
bar_grey=222
# The band as it looks at a level of 0.8, a loud passage that is not at the cap.
level_per_mille=800

# The show's generator: a 32-bit linear congruential step, bits 16..30 as the value.
state=1
next_grey() {
  state=$(((state * 214013 + 2531011) & 0xFFFFFFFF))
  grey=$(((((state >> 16) & 0x7FFF) % 255) * level_per_mille / 1000))
}

temporary=$(mktemp "$output.XXXXXX")
trap 'rm -f "$temporary"' EXIT
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' \
    "$size" "$size" "$size" "$size"
  printf '<title>morvek</title>\n'
  printf '<clipPath id="tile"><rect width="%d" height="%d" rx="6"/></clipPath>\n' "$size" "$size"
  printf '<g clip-path="url(#tile)" shape-rendering="crispEdges">\n'
  printf '<rect width="%d" height="%d" fill="#000000"/>\n' "$size" "$size"
  for ((row = 0; row < band_rows; ++row)); do
    for ((column = 0; column < columns; ++column)); do
      next_grey
      printf '<rect x="%d" y="%d" width="%d" height="%d" fill="#%02x%02x%02x"/>\n' \
        $((column * grain)) $((band_top + row * grain)) "$grain" "$grain" "$grey" "$grey" "$grey"
    done
  done
  printf '<rect y="%d" width="%d" height="%d" fill="#%02x%02x%02x" fill-opacity="0.5"/>\n' \
    "$bar_top" "$size" "$bar_height" "$bar_grey" "$bar_grey" "$bar_grey"
  printf '</g>\n</svg>\n'
} >"$temporary"
chmod 0644 "$temporary"
mv "$temporary" "$output"
trap - EXIT
