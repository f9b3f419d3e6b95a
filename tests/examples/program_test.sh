#!/usr/bin/env bash
# examples/program.sh against the simulator: an image written and verified,
# Intel HEX and raw, and each way it must stop with a non-zero status and
# the reason before the chip is erased: no port, no adapter, a missing image,
# an empty socket; a read-locked chip is erased as usual, a failed write
# stops it.
# Usage: program_test.sh LPT1200_SIM EXAMPLES_DIR
set -uo pipefail

sim="$1"
examples="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

checks=0
failures=0
status=0
out=""
err=""

# program.sh with `image` and the simulator's options; its status, stdout and
# stderr in status, out and err.
program() {
  local image="$1"
  shift
  out="$(bash "$examples/program.sh" "$image" "$sim" "$@" 2>err.txt)"
  status=$?
  err="$(cat err.txt)"
}

check() {
  local what="$1" condition="$2"
  checks=$((checks + 1))
  if ! eval "$condition"; then
    echo "program_test: $what: not [$condition]"
    echo "  status $status"
    echo "  stdout: $out"
    echo "  stderr: $err"
    failures=$((failures + 1))
  fi
}

for image in blink.hex blink.bin; do
  program "$examples/$image" --chip "$image.chip"
  check "$image" '[ $status -eq 0 ]'
  check "$image" '[[ "$out" == *"program.sh: $examples/$image written and verified" ]]'
  "$sim" --chip "$image.chip" rf flash.bin 0 32 >/dev/null
  check "$image flash" 'cmp -s flash.bin "$examples/blink.bin"'
done

program "$examples/blink.hex" --chip none.chip --bios 0,0,0,0
check "no port" '[ $status -ne 0 ] && [[ "$out" != *"Erase chip"* ]]'
check "no port" '[[ "$err" == *"lpt1200-sim: the port table holds no port"* ]]'
check "no port" '[[ "$err" == *"program.sh: '"'"'sign'"'"' ended with status 1"* ]]'

program "$examples/blink.hex" --chip none.chip --adapter none
check "no adapter" '[ $status -ne 0 ] && [[ "$out" == *"Init error"* ]] && [[ "$out" != *"Erase chip"* ]]'

program missing.hex --chip missing.chip
check "missing image" '[ $status -ne 0 ] && [ -z "$out" ] && [ ! -e missing.chip ]'
check "missing image" '[ "$err" = "program.sh: missing.hex: no such file" ]'

mkdir folder
program folder --chip missing.chip
check "a folder" '[ $status -ne 0 ] && [ "$err" = "program.sh: folder: not a regular file" ]'

program "$examples/blink.hex" --chip empty.chip --no-chip
check "empty socket" '[ $status -ne 0 ] && [[ "$out" != *"Erase chip"* ]]'
check "empty socket" '[[ "$err" == *"program.sh: no chip answers (signature FF FF FF)"* ]]'

"$sim" --chip locked.chip lr >/dev/null
program "$examples/blink.hex" --chip locked.chip
check "read-locked" '[ $status -eq 0 ] && [[ "$out" == *"read-locked (signature 00 01 02)"* ]]'
check "read-locked" '[[ "$out" == *"Erase chip ... Ok."* ]]'

program "$examples/blink.hex" --chip cut.chip --short-sck-after 300
check "write cut short" '[ $status -ne 0 ] && [[ "$out" == *"Data write: adr0=0, num=32 ... Error."* ]]'
check "write cut short" '[[ "$out" != *"Data verify"* ]] && [[ "$err" == *"program.sh: '"'"'wf "* ]]'

echo "$((checks - failures)) passed, $failures failed"
exit $((failures == 0 ? 0 : 1))
