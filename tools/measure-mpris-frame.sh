#!/usr/bin/env bash
# Measures the show's frame with MPRIS answered once a frame beside it without: runs
# morvek-frameloop-bench on its own Xvfb display and its own session bus (dbus-daemon), and
# prints the bench's figures, the medians last.
# Usage: tools/measure-mpris-frame.sh [BUILD_DIR] [FRAMES]
set -euo pipefail

build=${1:-build}
frames=${2:-600}
work=$(mktemp -d)
bus_pid=
cleanup() {
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path=$work/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/session.conf" --nofork --nopidfile --print-address=3 3>"$work/address" 2>/dev/null &
bus_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
[ -s "$work/address" ] || { echo "dbus-daemon did not start" >&2; exit 1; }

DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/address") SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/morvek-frameloop-bench" --frames "$frames"
