#!/usr/bin/env bash
# Programs an image into flash the usual way, one programmer run per step:
# erase the chip, write the image, verify it. A run ends with status 0 even
# when its step failed, so each run's result words are checked as well.
#
# Usage: program.sh IMAGE PROGRAMMER [OPTION-OR-PORT...]
#   examples/program.sh examples/blink.bin ./build/lpt1200-sim --chip build/demo.chip
#   examples/program.sh blink.bin sudo lpt1200 0x378
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: program.sh IMAGE PROGRAMMER [OPTION-OR-PORT...]" >&2
  exit 2
fi
image="$1"
shift
programmer=("$@")

run() {
  local out status
  out="$("${programmer[@]}" "$@")"
  status=$?
  printf '%s\n' "$out"
  if [ "$status" -ne 0 ]; then
    echo "program.sh: '$*' ended with status $status" >&2
    exit "$status"
  fi
  # A failed step ends its announcement with this result word.
  if grep -q ' \.\.\. Error\.$' <<<"$out"; then
    echo "program.sh: '$*' failed" >&2
    exit 1
  fi
}

run erase
run wf "$image"
run vf "$image"
echo "program.sh: $image written and verified"
