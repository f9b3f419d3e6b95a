#!/usr/bin/env bash
# examples/build.sh as a user runs it: into the current folder and into a
# folder given, what avra assembles is the blink.hex and blink.bin shipped
# beside the source, and that blink.hex programs the same flash as blink.bin.
# Skipped (77) without avra.
# Usage: build_test.sh LPT1200_SIM EXAMPLES_DIR
set -uo pipefail

sim="$1"
examples="$2"
if ! command -v avra >/dev/null 2>&1; then
  echo "build_test: avra is not installed (tools/deps.sh --tests installs it); skipped"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/here" "$scratch/given"

checks=0
failures=0
check() {
  checks=$((checks + 1))
  if ! eval "$2"; then
    echo "build_test: $1: not [$2]"
    failures=$((failures + 1))
  fi
}

(cd "$scratch/here" && bash "$examples/build.sh" >../here.log 2>&1)
status=$?
check "into the current folder" '[ $status -eq 0 ] && [ "$(ls "$scratch/here")" = "$(printf "blink.bin\nblink.hex")" ]'
bash "$examples/build.sh" "$scratch/given" >"$scratch/given.log" 2>&1
status=$?
check "into a folder given" '[ $status -eq 0 ] && [ "$(ls "$scratch/given")" = "$(printf "blink.bin\nblink.hex")" ]'
bash "$examples/build.sh" "$scratch/missing" >/dev/null 2>"$scratch/missing.log"
status=$?
check "into a folder that is not there" '[ $status -ne 0 ] && grep -q "is not a folder" "$scratch/missing.log"'
for file in blink.hex blink.bin; do
  check "$file as shipped" 'cmp -s "$scratch/given/$file" "$examples/$file"'
done

cd "$scratch" || exit 1
"$sim" --chip chip erase >/dev/null
out="$("$sim" --chip chip wf given/blink.hex)"
check "wf blink.hex" '[[ "$out" == *"Data write: adr0=0, num=32 ... Ok." ]]'
"$sim" --chip chip rf flash.bin >/dev/null
expected="$scratch/expected.bin"
cp "$examples/blink.bin" "$expected"
head -c $((1024 - $(stat -c %s "$expected"))) /dev/zero | tr '\0' '\377' >>"$expected"
check "the flash blink.hex leaves" 'cmp -s flash.bin "$expected"'

echo "$((checks - failures)) passed, $failures failed"
exit $((failures == 0 ? 0 : 1))
