#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing morvek need,
# and only those that are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libkissfft-dev libfltk1.3-dev libhwy-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # video capture tool
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  # tests: X server, keys, screenshots, fixtures, fuzzing, probing videos
  xvfb xauth xdotool x11-utils imagemagick sox libsox-fmt-mp3 lame
  clang libclang-rt-14-dev ffmpeg procps
  # the audio-to-picture measurement: a private sound server and its client library
  pulseaudio pulseaudio-utils libpulse-dev
  # fonts for the settings window
  fonts-dejavu-core
  # the Debian package (dpkg-shlibdeps) and the checks of it and of the manual pages
  dpkg-dev lintian mandoc
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
