#!/usr/bin/env bash
# Renders each manual page with groff's warnings on and fails on any warning;
# also fails when the sections that both pages share (COMMANDS to MESSAGES)
# have drifted apart. Skips when groff is not installed.
# Usage: check_man.sh DOCS_DIR
set -euo pipefail

docs="$1"
pages=("$docs/lpt1200.1" "$docs/lpt1200-sim.1")

if ! command -v groff >/dev/null 2>&1; then
  echo "check_man.sh: groff is not installed (Debian package groff-base); skipped"
  exit 0
fi

status=0
for page in "${pages[@]}"; do
  # groff exits 0 after a warning, so its messages are the verdict.
  warnings="$(groff -Tutf8 -man -ww -z "$page" 2>&1)"
  if [ -n "$warnings" ]; then
    echo "check_man.sh: $page:"
    echo "$warnings"
    status=1
  fi
done

shared() { sed -n '/^\.SH COMMANDS$/,/^\.SH EXIT STATUS$/p' "$1"; }
if [ -z "$(shared "${pages[0]}")" ] || ! diff <(shared "${pages[0]}") <(shared "${pages[1]}"); then
  echo "check_man.sh: COMMANDS to MESSAGES must be the same text in both pages"
  status=1
fi

[ "$status" -eq 0 ] && echo "check_man.sh: ${#pages[@]} pages render without warnings"
exit "$status"
