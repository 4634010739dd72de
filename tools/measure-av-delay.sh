#!/usr/bin/env bash
# Measures what a listener sees: how long after a loud onset is heard the first frame
# showing the noise band appears (negative: the picture comes first). Each run plays
# 3 s of silence then loud noise through a private sound server whose default output is
# a null sink, on a private Xvfb display; morvek-av-probe dates the sink's monitor by when
# the sink plays it and watches a row across the band about every millisecond.
# MODE file (the default): the show plays the track itself. MODE listen: paplay plays it
# into the sink while `morvek --listen` follows the sink's monitor. MODE both: each in turn.
# SERVER pulse (the default): PulseAudio. SERVER pipewire: PipeWire with WirePlumber and
# pipewire-pulse, on a session bus of their own, each under env -i.
# Extra arguments for morvek come from MORVEK_ARGS (for instance "--delay 200").
# Prints one line per run, then the median, minimum and maximum of each mode, and the median
# share of a core that the show used from the probe's start to its answer.
# Usage: tools/measure-av-delay.sh [BUILD_DIR] [RUNS] [file|listen|both] [pulse|pipewire]
set -euo pipefail

usage() { echo "usage: $0 [BUILD_DIR] [RUNS] [file|listen|both] [pulse|pipewire]" >&2; exit 2; }
build=$(realpath "${1:-build}")
runs=${2:-10}
case ${3:-file} in
  file | listen) modes=${3:-file} ;;
  both) modes="file listen" ;;
  *) usage ;;
esac
server=${4:-pulse}
case $server in pulse | pipewire) ;; *) usage ;; esac
read -r -a morvek_args <<<"${MORVEK_ARGS:-}"

probe_row=250          # inside the loud band (rows 202..535), outside the soft bar (339..398)
settings_caption='who cares'

work=$(mktemp -d)
pulse_pid= xvfb_pid= show_pid= player_pid= bus_pid= pipewire_pid= session_pid=
running() {  # PID: alive and not just waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
stop_pid() {  # PID: ask it to end, then insist after 3 s
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 30); do running "$pid" || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
cleanup() {
  stop_pid "$player_pid"
  stop_pid "$show_pid"
  stop_pid "$pulse_pid"
  stop_pid "$session_pid"
  stop_pid "$pipewire_pid"
  stop_pid "$bus_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

wait_until() {  # TENTHS COMMAND...: runs COMMAND until it succeeds, for at most TENTHS / 10 s
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

cd "$work"
sox -V1 -n -r 44100 -c 2 silence.wav trim 0 3
sox -V1 -n -r 44100 -c 2 noise.wav synth 5 whitenoise vol 0.7
sox -V1 silence.wav noise.wav track.wav
lame --quiet -b 192 track.wav noise004_040930_.mp3

# A sound server of our own: nothing from the user's configuration, no autospawn.
mkdir -p pulse home
export HOME=$work/home XDG_CONFIG_HOME=$work/home PULSE_RUNTIME_PATH=$work/pulse
export PULSE_SERVER=unix:$work/pulse/native PULSE_CLIENTCONFIG=$work/client.conf
echo 'autospawn = no' > "$PULSE_CLIENTCONFIG"
if [ "$server" = pulse ]; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$work/pulse.log" \
    --load="module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" &
  pulse_pid=$!
else
  # pipewire-pulse makes its socket in XDG_RUNTIME_DIR/pulse, which is where PULSE_SERVER points.
  runtime=$work  # mktemp made it 0700
  # WirePlumber takes none of the machine's sound cards, cameras or Bluetooth devices.
  mkdir -p "$HOME/.config/wireplumber/main.lua.d" "$HOME/.config/wireplumber/bluetooth.lua.d"
  printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' 'libcamera_monitor.enabled = false' \
    >"$HOME/.config/wireplumber/main.lua.d/51-lab.lua"
  echo 'bluez_monitor.enabled = false' >"$HOME/.config/wireplumber/bluetooth.lua.d/51-lab.lua"
  lab_env=(env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$runtime"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus")
  "${lab_env[@]}" dbus-daemon --session --address="unix:path=$work/bus" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
  bus_pid=$!
  wait_until 100 test -S "$work/bus" || { echo "the session bus did not start" >&2; exit 1; }
  "${lab_env[@]}" pipewire >"$work/pipewire.log" 2>&1 &
  pipewire_pid=$!
  wait_until 100 test -S "$runtime/pipewire-0" || { echo "pipewire did not start" >&2; cat "$work/pipewire.log" >&2; exit 1; }
  "${lab_env[@]}" wireplumber >"$work/wireplumber.log" 2>&1 &
  session_pid=$!
  "${lab_env[@]}" pipewire-pulse >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
fi
wait_until 100 timeout 5 pactl info || { echo "the sound server did not start; see its log:" >&2; cat "$work/pulse.log" >&2; exit 1; }
timeout 5 pactl load-module module-null-sink sink_name=listener rate=44100 channels=2 >/dev/null
timeout 5 pactl set-default-sink listener
wait_until 100 eval 'timeout 5 pactl info | grep -qx "Default Sink: listener"' || { echo "the null sink is not the default" >&2; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
exec 3>&-
wait_until 100 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY

summary() {  # MODE: the median, minimum and maximum of the delays read from standard input
  sort -g | awk -v mode="$1" -v server="$server" '
    { value[NR] = $1 }
    END {
      median = NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
      printf "%s on " server ": %d runs: median %+.1f ms, min %+.1f ms, max %+.1f ms\n", mode, NR, median, value[1], value[NR]
    }'
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # PID: its user and system CPU time so far
ticks_per_second=$(getconf CLK_TCK)

summaries=()
for mode in $modes; do
  delays=()
  cpus=()
  for run in $(seq "$runs"); do
    if [ "$mode" = listen ]; then
      "$build/morvek" --listen "${morvek_args[@]}" 2>/dev/null &
    else
      SDL_AUDIODRIVER=pulseaudio "$build/morvek" "${morvek_args[@]}" 2>/dev/null &
    fi
    show_pid=$!
    # Accept the settings window as it is (full screen, sound on).
    wait_until 100 timeout 5 xdotool search --name "$settings_caption" || { echo "run $run: no settings window" >&2; exit 1; }
    timeout 5 xdotool search --name "$settings_caption" windowfocus --sync key Return 2>/dev/null || true
    "$build/morvek-av-probe" "$probe_row" 15 >"$work/delay" &
    probe_pid=$!
    # The show's CPU while it shows the run's sound, from here to the probe's answer.
    start_ticks=$(cpu_ticks "$show_pid")
    start_ns=$(date +%s%N)
    # Another program plays the track; its silence gives the probe time to start recording.
    if [ "$mode" = listen ]; then
      paplay --device=listener track.wav &
      player_pid=$!
    fi
    if wait "$probe_pid"; then
      delay=$(cat "$work/delay")
      delays+=("$delay")
      cpu=$(awk -v ticks=$(($(cpu_ticks "$show_pid") - start_ticks)) -v ns=$(($(date +%s%N) - start_ns)) \
        -v hz="$ticks_per_second" 'BEGIN { printf "%.1f", 100 * ticks / hz / (ns / 1e9) }')
      cpus+=("$cpu")
      printf '%s run %d: first band frame %+.1f ms after the heard onset, the show at %s%% of a core\n' \
        "$mode" "$run" "$delay" "$cpu"
    else
      echo "$mode run $run: no measurement"
    fi
    stop_pid "$player_pid"
    player_pid=
    timeout 5 xdotool key Escape 2>/dev/null || true
    wait_until 50 eval "! running $show_pid" || echo "$mode run $run: the show did not end on Escape" >&2
    stop_pid "$show_pid"
    wait "$show_pid" 2>/dev/null || true
    show_pid=
  done
  [ ${#delays[@]} -gt 0 ] || { echo "$mode: no run measured" >&2; exit 1; }
  summaries+=("$(printf '%s\n' "${delays[@]}" | summary "$mode")")
  summaries+=("$(printf '%s\n' "${cpus[@]}" | sort -g | awk -v mode="$mode" '{ v[NR] = $1 }
    END { printf "%s: the show used a median %.1f%% of a core while it showed the sound\n", mode,
          NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')")
done
printf '%s\n' "${summaries[@]}"
