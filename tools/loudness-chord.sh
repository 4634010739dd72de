# Sourced by the scripts that make music for the show.
# loudness_chord SECONDS sets the array `chord` to sox's arguments for SECONDS of a
# chord of tones centred on the ten loudness bins (bin k is k * 44100 / 2048 Hz),
# to be mixed into a synth line.
loudness_chord() {
  chord=()
  local bin
  for bin in 10 20 40 50 100 200 270 320 340 400; do
    chord+=(synth "$1" sine mix "$(awk -v k="$bin" 'BEGIN { printf "%.2f", k * 44100 / 2048 }')")
  done
}
