#!/usr/bin/env bash
# Programs an image (Intel HEX or raw) into flash the usual way, one
# programmer run per step: make sure the image can be read and that the
# socket holds an AT90S1200, then erase the chip, write the image and verify
# it. Every run gets --strict, so that its status tells its result, and its
# output is searched for an error as well; the first step that fails ends the
# script with a non-zero status and the reason.
#
# Usage: program.sh IMAGE PROGRAMMER [OPTION...] [PORT]
#   examples/program.sh examples/blink.hex ./build/lpt1200-sim --chip build/demo.chip
#   examples/program.sh blink.hex sudo lpt1200 0x378
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: program.sh IMAGE PROGRAMMER [OPTION...] [PORT]" >&2
  exit 2
fi
image="$1"
shift

fail() {
  echo "program.sh: $*" >&2
  exit 1
}

# --strict goes right after the programmer's own name (lpt1200, lpt1200-sim,
# by any path), before its options and the port word; after the first word
# when none is so named.
args=("$@")
at=1
for i in "${!args[@]}"; do
  if [[ "$(basename -- "${args[$i]}")" == lpt1200* ]]; then
    at=$((i + 1))
    break
  fi
done
programmer=("${args[@]:0:at}" --strict "${args[@]:at}")

# The chip is not touched for an image that cannot be read.
if [ ! -e "$image" ]; then
  fail "$image: no such file"
elif [ ! -f "$image" ]; then
  fail "$image: not a regular file"
elif ! head -c 1 "$image" >/dev/null 2>&1 || [ ! -r "$image" ]; then
  fail "$image: cannot be read"
fi

out=""
status=0
# The run's output in $out and its status in $status.
attempt() {
  out="$("${programmer[@]}" "$@")"
  status=$?
  printf '%s\n' "$out"
}

run() {
  attempt "$@"
  if [ "$status" -ne 0 ]; then
    fail "'$*' ended with status $status"
  fi
  # "Error: port is not detected", "Init error", a result word "Error." or "Error, ".
  if grep -qi 'error' <<<"$out"; then
    fail "'$*' failed"
  fi
}

# sign ends with status 1 for any signature but the AT90S1200's: the
# signature itself says more, and a read-locked chip is erased all the same.
attempt sign
signature="$(sed -n 's/^.*Chip  : \([0-9A-F][0-9A-F] [0-9A-F][0-9A-F] [0-9A-F][0-9A-F]\), rc=00,.*$/\1/p' <<<"$out")"
case "$signature" in
  "1E 90 01") ;;
  "00 01 02") echo "program.sh: the chip is read-locked (signature 00 01 02); erase unlocks it" ;;
  "FF FF FF") fail "no chip answers (signature FF FF FF): the socket is empty, or the chip has no power or no clock" ;;
  "00 00 00") fail "the chip does not answer (signature 00 00 00): check its wiring, power and clock" ;;
  "") fail "'sign' ended with status $status" ;;
  *) fail "signature '$signature' is not an AT90S1200's (1E 90 01); nothing erased" ;;
esac

run erase
run wf "$image"
run vf "$image"
echo "program.sh: $image written and verified"
