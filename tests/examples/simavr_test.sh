#!/usr/bin/env bash
# The example as avra assembles it, run by simavr (blink_on_simavr).
# Skipped (77) without avra.
# Usage: simavr_test.sh BLINK_ON_SIMAVR EXAMPLES_DIR
set -uo pipefail

checker="$1"
examples="$2"
if ! command -v avra >/dev/null 2>&1; then
  echo "simavr_test: avra is not installed (tools/deps.sh --tests installs it); skipped"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
bash "$examples/build.sh" "$scratch" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
"$checker" "$scratch/blink.hex"
