#!/usr/bin/env bash
# Writes the fuzz target's seed corpus into corpus/: small PCX files, each followed by
# the five bytes the target reads as its parameters (operation count 0, height, width;
# see PictureFuzzer.cpp). Idempotent: the same bytes every time.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus

# The 128-byte header of an 8-bit grey 1024 x 768 picture; the decoder skips it.
header() {
  printf '\x0a\x05\x01\x08\x00\x00\x00\x00\xff\x03\xff\x02\x48\x00\x48\x00'
  head -c 48 /dev/zero
  printf '\x00\x01\x00\x04\x02\x00'
  head -c 58 /dev/zero
}
# parameters WIDTH HEIGHT: little-endian 16-bit values, stored high byte last.
parameters() {
  printf "\\x00\\x$(printf %02x $(($2 & 255)))\\x$(printf %02x $(($2 >> 8)))"
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"
}

{ header; printf '\x05\xc3\x07\xc0\x09\x0a'; parameters 5 1; } > corpus/literals-and-runs
{ header; printf '\xff\x80\xff\x80\xc2\x10'; parameters 128 1; } > corpus/run-of-63
{ header; printf '\xff\x80\x01'; parameters 8 8; } > corpus/run-past-the-end
{ header; printf '\x01\x02\xc5'; parameters 16 2; } > corpus/ends-inside-a-run
{ header; parameters 0 0; } > corpus/header-only
{ header; for _ in $(seq 256); do printf '\xff\x40'; done; parameters 1024 16; } > corpus/rows-of-runs
{ printf '\x0a\x05\x01'; parameters 1024 768; } > corpus/short-header
