#!/usr/bin/env bash
# Writes the OSC fuzz target's seeds into DIR: one datagram a file, each a message a desk sends
# to the show (with the arguments of each type it reads) and a bundle of two.
# Usage: make-osc-seeds.sh DIR      (idempotent: the files are made anew each time)
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
# An OSC string is its bytes and a zero, padded with zeros to a multiple of 4.
osc_string() { printf '%s' "$1"; head -c $((4 - ${#1} % 4)) /dev/zero; }
osc_string /morvek/pause >pause && osc_string , >>pause
{ osc_string /morvek/gain; osc_string ,f; printf '\x41\x00\x00\x00'; } >gain-float
{ osc_string /morvek/gain; osc_string ,s; osc_string auto; } >gain-auto
{ osc_string /morvek/fill; osc_string ,i; printf '\x00\x00\x00\x01'; } >fill-int
{ osc_string /morvek/picture; osc_string ,T; } >picture-true
{ osc_string /morvek/status; osc_string ,; } >status
# A bundle's element: its size as four bytes (the seeds are all under 256), then the element.
element() { printf "$(printf '\\x%02x' 0 0 0 "$(wc -c <"$1")")"; cat "$1"; }
{ osc_string '#bundle'; printf '\x00\x00\x00\x00\x00\x00\x00\x01'; element pause; element gain-auto; } >bundle
