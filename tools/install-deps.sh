#!/usr/bin/env bash
# Installs the Debian 12 packages of the named groups, and only those that are missing; uses
# sudo when not root. The groups:
#   run      build and run the show and the capture (make run)
#   test     the tests' tools: X servers, sound servers, checkers, fixtures, chromium (make test)
#   web      build the page with Emscripten (make web)
#   package  build the Debian packages with dpkg-buildpackage (make package)
# With no group, every group. The web group also adds a deb-src entry of its own for the web
# build's libraries and installs the page video's mediabunny from npm; the test group installs
# the page tests' playwright-core and axe-core from npm.
# Usage: install-deps.sh [GROUP...]
#        install-deps.sh --list [GROUP...]   prints the groups' Debian packages, one a line
set -euo pipefail

run=(
  build-essential cmake pkgconf
  # the show: window, sound, settings window, listening, MPRIS, trial decoders
  libsdl2-dev libsdl2-mixer-dev libasound2-dev libfltk1.3-dev libx11-dev x11proto-dev libpulse-dev libsystemd-dev
  # the monitors that --screen and --list-screens name (RandR)
  libxrandr-dev
  libsndfile1-dev libmpg123-dev
  # the core: spectrum, fast painter, command lines, the order of names, XSPF playlists
  libkissfft-dev libhwy-dev libcli11-dev libutf8proc-dev libexpat1-dev
  # OSC, tags and pictures: the picture behind the band decoded by libjpeg-turbo, libpng and libwebp,
  # scaled by stb_image_resize
  liblo-dev libtag1-dev libstb-dev libturbojpeg0-dev libpng-dev libwebp-dev
  # the capture: FFmpeg's libraries
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  # the settings window's font
  fonts-dejavu-core
  # the demo track that make run plays when there is none
  sox libsox-fmt-mp3 lame
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # X server, keys, screenshots, fixtures, probing videos, fuzzing and the sanitizers
  xvfb xauth xdotool x11-utils xserver-xorg-video-dummy imagemagick ffmpeg procps parallel
  # compositing the transparent videos as Shotcut and Kdenlive do
  melt
  clang libclang-rt-14-dev
  # the warnings build (make strict): Debian 12's newest clang
  clang-16
  # the order test: GLib's file-name collation (what GNOME Files sorts by), under a locale
  # that localedef compiles from the locales package's sources
  libglib2.0-dev locales
  # private sound servers: PulseAudio, and PipeWire as most desktops run it now
  pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
  # MPRIS and OSC: a private bus with a client for the tests, OSC's command-line tools, and ss
  # for the ports the show opens
  dbus-bin playerctl liblo-tools iproute2
  # two monitors on one X screen: Xorg with the dummy driver above, and xrandr to add the second
  xserver-xorg-core x11-xserver-utils
  # the checks of the packages, the manual pages and the desktop files, and what a desktop
  # opens files with
  dpkg-dev debhelper lintian mandoc desktop-file-utils appstream libxml2-utils shared-mime-info xdg-utils
  # the page tests: node and chromium
  nodejs chromium
)
web=(
  cmake emscripten nodejs
  # the libraries Emscripten has not: Debian's sources (dpkg-dev unpacks them; kissfft, utf8proc,
  # Expat, and the picture decoders libjpeg-turbo, libpng with zlib and libwebp), Highway's and
  # stb's headers and GoogleTest's sources
  dpkg-dev libhwy-dev libstb-dev googletest
  # the demo track the page plays when there is none
  sox libsox-fmt-mp3 lame
)
# What debian/control's Build-Depends names beyond the run group.
package=(dpkg-dev debhelper libgtest-dev libgmock-dev imagemagick)

all_groups=(run test web package)

list_only=false
if [ "${1:-}" = --list ]; then
  list_only=true
  shift
fi
groups=("$@")
if [ ${#groups[@]} -eq 0 ]; then
  groups=("${all_groups[@]}")
fi

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    web) packages+=("${web[@]}") ;;
    package) packages+=("${package[@]}") ;;
    *)
      echo "$0: no group $group; the groups are ${all_groups[*]}" >&2
      exit 2
      ;;
  esac
done
# npm installs the page's and the page tests' modules; a node from elsewhere brings its own.
wants() { [[ " ${groups[*]} " == *" $1 "* ]]; }
if { wants web || wants test; } && ! command -v npm >/dev/null; then
  packages+=(npm)
fi
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

if [ "$list_only" = true ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# The web build compiles kissfft, utf8proc, Expat, zlib, libpng, libwebp and libjpeg-turbo from
# Debian's source packages, which needs a deb-src entry.
need_update=false
if wants web; then
  sources_file=/etc/apt/sources.list.d/morvek-deb-src.sources
  if [ ! -e "$sources_file" ]; then
    echo "Adding Debian's source packages to apt: $sources_file"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' 'Components: main' \
      'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | "${sudo_cmd[@]}" tee "$sources_file" >/dev/null
    need_update=true
  fi
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing for ${groups[*]}: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif [ "$need_update" = true ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi

root=$(dirname "$0")/..
# playwright-core (it downloads no browser) and axe-core, the page tests' accessibility rules,
# at the versions the lock file pins; a checkout that has only some of them gets them all anew.
if wants test && { [ ! -d "$root/tests/web/node_modules/playwright-core" ] || [ ! -d "$root/tests/web/node_modules/axe-core" ]; }; then
  echo "Installing playwright-core and axe-core into tests/web/node_modules"
  (cd "$root/tests/web" && npm ci --no-audit --no-fund --silent)
fi

# mediabunny, the page video's muxer, at the version the lock file pins; make web copies its bundle.
if wants web && [ ! -d "$root/src/web/video/node_modules/mediabunny" ]; then
  echo "Installing mediabunny into src/web/video/node_modules"
  (cd "$root/src/web/video" && npm ci --no-audit --no-fund --silent)
fi
