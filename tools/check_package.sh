#!/usr/bin/env bash
# Checks a built lpt1200 Debian package: its control data, that no file in it
# is set-user-ID or set-group-ID, lintian (an error fails), then installs it
# with dpkg -i, runs the installed programs' --version and lpt1200-sim's
# erase, wf and vf of the installed example, and removes it again.
# Needs root (dpkg -i) and lintian.
# Usage: check_package.sh PACKAGE.deb
set -euo pipefail

deb="$(realpath "$1")"

dpkg-deb --info "$deb"
if dpkg-deb -c "$deb" | awk '$1 ~ /[sS]/ { found = 1; print } END { exit !found }'; then
  echo "check_package.sh: set-user-ID or set-group-ID files in $deb" >&2
  exit 1
fi
lintian --fail-on error "$deb"

dpkg -i "$deb"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"; dpkg -r lpt1200 >/dev/null' EXIT
lpt1200 --version
lpt1200-sim --version
if [ -n "$(getcap /usr/bin/lpt1200 /usr/bin/lpt1200-sim)" ]; then
  echo "check_package.sh: an installed program has a capability" >&2
  exit 1
fi
example=/usr/share/doc/lpt1200/examples/blink.bin
for words in erase "wf $example" "vf $example"; do
  # shellcheck disable=SC2086  # the words are split on purpose
  out="$(lpt1200-sim --chip "$scratch/chip" $words)"
  echo "$out"
  if grep -q "Error" <<<"$out"; then
    echo "check_package.sh: lpt1200-sim $words failed" >&2
    exit 1
  fi
done
echo "check_package.sh: $deb is sound"
