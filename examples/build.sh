#!/usr/bin/env bash
# Rebuilds blink.bin from blink.asm: avra assembles the source to Intel HEX,
# objcopy turns that into the raw image that lpt1200 writes to flash.
# Installs nothing; names the Debian package of a missing tool.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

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

# avra writes its side files next to the source: keep them out of the tree.
cp "$here/blink.asm" "$work/"
(cd "$work" && avra blink.asm)
"$objcopy" -I ihex -O binary "$work/blink.hex" "$work/blink.bin"
mv "$work/blink.bin" "$here/blink.bin"
echo "build.sh: wrote $here/blink.bin ($(stat -c %s "$here/blink.bin") bytes)"
