#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Extra package names on the command line are installed too.
set -euo pipefail

packages=(cmake make g++ libgtest-dev libbenchmark-dev groff-base python3 strace libcap2-bin "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${missing[@]}"
