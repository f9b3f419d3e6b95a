#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, runs
# the installed programs' --version and renders the installed manual pages
# with man -l, as a user would read them. Skipped (77) without man. CMAKE
# names the cmake to install with (default: cmake).
# Usage: install_smoke.sh BUILD_DIR VERSION
set -euo pipefail

build="$1"
version="$2"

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
for doc in copyright changelog.gz examples/blink.bin examples/program.sh; do
  [ -f "$prefix/share/doc/lpt1200/$doc" ] || fail "share/doc/lpt1200/$doc is not installed"
done
exit $status
