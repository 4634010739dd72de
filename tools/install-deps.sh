#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing morvek need,
# and only those that are missing; adds a deb-src entry of its own for the web build's
# kissfft, and installs from npm the page tests' playwright-core and axe-core and the page video's
# mediabunny. Uses sudo when not root.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libasound2-dev libsndfile1-dev libmpg123-dev libkissfft-dev libfltk1.3-dev libhwy-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # command-line options of both programs (header-only)
  libcli11-dev
  # the order of names (utf8proc) and XSPF playlists (Expat)
  libutf8proc-dev libexpat1-dev
  # video capture tool
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  # tests: X server, keys, screenshots, fixtures, fuzzing, probing videos
  xvfb xauth xdotool x11-utils imagemagick sox libsox-fmt-mp3 lame
  clang libclang-rt-14-dev ffmpeg procps
  # the order test: GLib's file-name collation (what GNOME Files sorts by), under a locale
  # that localedef compiles from the locales package's sources
  libglib2.0-dev locales
  # the audio-to-picture measurement: a private sound server and its client library
  pulseaudio pulseaudio-utils libpulse-dev
  # the same on a private PipeWire server, as most desktops run now
  pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
  # MPRIS, the desktop's player controls: sd-bus, and a private bus with a client for the tests
  libsystemd-dev dbus-bin playerctl
  # OSC from a VJ's desk: liblo, its oscsend and oscdump for the tests, ss for the ports opened
  liblo-dev liblo-tools iproute2
  # the monitors (RandR), and an X server with two outputs on one screen for the tests
  libxrandr-dev x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  # fonts for the settings window
  fonts-dejavu-core
  # the Debian packages (dpkg-buildpackage with debhelper) and the checks of them and of the manual pages
  dpkg-dev debhelper lintian mandoc
  # the desktop entry, the AppStream metadata, the icon's XML and the MIME types they name
  desktop-file-utils appstream libxml2-utils shared-mime-info
  # the web page: Emscripten, kissfft's source package (dpkg-dev above unpacks it), and
  # chromium for its tests
  emscripten nodejs chromium
)
# npm drives chromium for the page tests; a node from elsewhere brings its own.
if ! command -v npm >/dev/null; then
  packages+=(npm)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# The web build compiles kissfft from Debian's source package, which needs a deb-src entry.
sources_file=/etc/apt/sources.list.d/morvek-deb-src.sources
need_update=false
if [ ! -e "$sources_file" ]; then
  echo "Adding Debian's source packages to apt: $sources_file"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' | "${sudo_cmd[@]}" tee "$sources_file" >/dev/null
  need_update=true
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif [ "$need_update" = true ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi

# playwright-core (it downloads no browser) and axe-core, the page tests' accessibility rules, at the versions the
# lock file pins; a checkout that has only some of them gets them all anew.
web_tests=$(dirname "$0")/../tests/web
if [ ! -d "$web_tests/node_modules/playwright-core" ] || [ ! -d "$web_tests/node_modules/axe-core" ]; then
  echo "Installing playwright-core and axe-core into tests/web/node_modules"
  (cd "$web_tests" && npm ci --no-audit --no-fund --silent)
fi

# mediabunny, the page video's muxer, at the version the lock file pins; make web copies its bundle.
page_video=$(dirname "$0")/../src/web/video
if [ ! -d "$page_video/node_modules/mediabunny" ]; then
  echo "Installing mediabunny into src/web/video/node_modules"
  (cd "$page_video" && npm ci --no-audit --no-fund --silent)
fi
