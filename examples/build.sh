#!/usr/bin/env bash
# Builds the example from blink.asm beside this script into the current
# folder, or into the folder given: avra assembles the source to Intel HEX
# (blink.hex, which lpt1200 writes as it is), objcopy turns that into the raw
# image blink.bin. Works from an installed copy too: nothing is written
# beside the script. Installs nothing; names the Debian package of a missing
# tool.
# Usage: build.sh [FOLDER]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-.}"
if [ ! -d "$out" ]; then
  echo "build.sh: '$out' is not a folder" >&2
  exit 1
fi
out="$(cd "$out" && pwd)"

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "build.sh: '$1' not found; install the Debian package $2" >&2
    exit 1
  fi
}

need avra avra
# Any objcopy reads Intel HEX; the AVR one is preferred where it is installed.
objcopy=avr-objcopy
command -v "$objcopy" >/dev/null 2>&1 || objcopy=objcopy
need "$objcopy" "binutils-avr (or binutils)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# avra writes its side files next to the source: keep them in the scratch folder.
cp "$here/blink.asm" "$work/"
(cd "$work" && avra blink.asm)
"$objcopy" -I ihex -O binary "$work/blink.hex" "$work/blink.bin"
cp "$work/blink.hex" "$work/blink.bin" "$out/"
echo "build.sh: wrote $out/blink.hex and $out/blink.bin ($(stat -c %s "$out/blink.bin") bytes)"
