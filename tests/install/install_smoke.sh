#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, runs
# the installed programs' --version and renders the installed manual pages
# with man -l, as a user would read them. Skipped (77) without man. CMAKE
# names the cmake to install with (default: cmake). With the port trap's
# LD_PRELOAD value, the installed lpt1200 programs the installed example
# under the trap, and the installed lpt1200-sim verifies the chip it left.
# Usage: install_smoke.sh BUILD_DIR VERSION [TRAP_PRELOAD]
set -euo pipefail

build="$1"
version="$2"
trap_preload="${3:-}"

if ! command -v man >/dev/null 2>&1; then
  echo "install_smoke.sh: man is not installed (Debian package man-db); skipped"
  exit 77
fi

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

status=0
fail() {
  echo "install_smoke.sh: $*"
  status=1
}

programs=(lpt1200-sim)
[ -e "$prefix/bin/lpt1200" ] && programs+=(lpt1200)
for program in "${programs[@]}"; do
  said="$("$prefix/bin/$program" --version)" || fail "$program --version failed"
  [[ "$said" == "$program $version"* ]] || fail "$program --version said: $said"
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || { fail "no manual page $page"; continue; }
  text="$(MANWIDTH=80 man -l "$page" 2>&1)" || fail "man -l $page failed"
  grep -q "^NAME" <<<"$text" || fail "man -l $page shows no NAME section"
  grep -q "$program" <<<"$text" || fail "man -l $page does not name $program"
done
for doc in copyright changelog.gz examples/blink.bin examples/blink.hex examples/build.sh; do
  [ -f "$prefix/share/doc/lpt1200/$doc" ] || fail "share/doc/lpt1200/$doc is not installed"
done
if [ -n "$trap_preload" ] && [ -e "$prefix/bin/lpt1200" ]; then
  examples="$prefix/share/doc/lpt1200/examples"
  base="$(printf '0x%X' $((0x2000 + $$ % 256 * 8)))"
  lock="/run/lock/lpt1200-$(printf '%04x' "$base").lock"
  [ -e "$lock" ] && had_lock=1 || had_lock=0
  out="$(LD_PRELOAD="$trap_preload" LPT1200_TRAP_BASE="$base" LPT1200_TRAP_CHIP="$prefix/chip" \
    "$prefix/bin/lpt1200" "$base" program "$examples/blink.hex")" || fail "lpt1200 program under the trap: status $?"
  grep -qF "Flash verify: adr0=0, num=32 ... Ok." <<<"$out" || fail "lpt1200 program under the trap said: $out"
  out="$("$prefix/bin/lpt1200-sim" --chip "$prefix/chip" vf "$examples/blink.hex")" || fail "lpt1200-sim vf: status $?"
  grep -qF "Data verify: adr0=0, num=32 ... Ok." <<<"$out" || fail "the chip the trapped run left: $out"
  [ "$had_lock" = 1 ] || rm -f "$lock"
fi
exit $status
