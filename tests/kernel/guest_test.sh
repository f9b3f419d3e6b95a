#!/usr/bin/env bash
# Runs lpt1200 on a real Linux kernel: a QEMU guest booted from Debian's
# generic amd64 kernel with an initramfs of busybox, the built lpt1200 and the
# cases, on an emulated parallel port at 0x378. Each suite is one boot; the
# guest reports each case on its serial console, which is read back here.
# The kernel package is downloaded once into CACHE (never installed).
# Exit status: 0 all cases passed, 1 a case failed or the guest died,
# 77 the guest cannot be run here (the reason is printed).
# Usage: guest_test.sh CACHE SUITE[,SUITE...] PROGRAM...
# (the programs are copied into the guest's /bin with their libraries)
set -euo pipefail

cache="$1"
IFS=, read -r -a suites <<<"$2"
shift 2
programs=("$@")
here="$(cd "$(dirname "$0")" && pwd)"

SKIP=77
skip() { echo "guest_test: skipped: $*"; exit "$SKIP"; }

[ "$(uname -m)" = x86_64 ] || skip "the guest is an x86-64 PC and this machine is $(uname -m)"
for tool in qemu-system-x86_64 busybox cpio setcap apt-get dpkg; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (tools/deps.sh --tests installs it)"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/lpt1200-guest.XXXXXX")"
qemu_pid=""
# Ended by ctest's time-out or a signal, the guest goes too and nothing stays.
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The kernel package that linux-image-amd64 stands for, unpacked into the
# cache: the kernel image and the parallel-port modules, nothing else kept.
kernel_files() {
  local package
  package="$(apt-cache depends linux-image-amd64 2>/dev/null |
             awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')"
  if [ -z "$package" ]; then
    kernel="$(ls -d "$cache"/linux-image-*/ 2>/dev/null | tail -n 1)"
    [ -n "$kernel" ] && return
    skip "apt knows no linux-image-amd64 (run apt-get update)"
  fi
  kernel="$cache/$package"
  [ -f "$kernel/complete" ] && return
  rm -rf "$cache"/linux-image-* && mkdir -p "$work/deb" "$kernel"
  (cd "$work/deb" && apt-get download "$package" >"$work/download.log" 2>&1) ||
    { cat "$work/download.log"; skip "apt-get download $package failed"; }
  dpkg -x "$work"/deb/*.deb "$work/deb/tree"
  cp "$work"/deb/tree/boot/vmlinuz-* "$kernel/vmlinuz"
  local drivers=("$work"/deb/tree/lib/modules/*/kernel/drivers)
  cp "$drivers"/parport/parport.ko "$drivers"/parport/parport_pc.ko \
     "$drivers"/char/ppdev.ko "$drivers"/char/lp.ko "$kernel/"
  rm -rf "$work/deb"
  touch "$kernel/complete"
}

# Copies each program with the shared libraries it loads into the root.
copy_with_libs() {
  local root="$1" file lib
  shift
  for file in "$@"; do
    cp "$file" "$root/bin/"
    for lib in $(ldd "$file" 2>/dev/null | awk '/=>/ { print $3 } /^\t\// { print $1 }'); do
      mkdir -p "$root$(dirname "$lib")"
      cp -L "$lib" "$root$lib"
    done
  done
}

build_initramfs() {
  local root="$work/root"
  mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc,run/lock,lib/modules,cases}
  cp "$(command -v busybox)" "$root/bin/busybox"
  copy_with_libs "$root" "${programs[@]}" "$(command -v setcap)"
  cp "$kernel"/*.ko "$root/lib/modules/"
  cp "$here/guest_init.sh" "$root/init"
  cp "$here"/guest_cases.sh "$root/cases/"
  chmod 755 "$root/init"
  (cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$work/initramfs.gz"
}

# One boot running `suite`; its console goes to the log, and then to stdout.
boot() {
  local suite="$1" extra="" log="$work/console-$1.log"
  case "$suite" in
    lockdown) extra="lockdown=integrity" ;;
  esac
  set +e
  timeout 600 qemu-system-x86_64 -accel tcg -m 384 -smp 1 -display none -monitor none \
    -nic none -no-reboot -serial "file:$log" \
    -device isa-parallel,chardev=p0 -chardev null,id=p0 \
    -kernel "$kernel/vmlinuz" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 loglevel=1 panic=-1 lpt_suite=$suite $extra" \
    </dev/null >"$work/qemu.out" 2>&1 &
  qemu_pid=$!
  wait $qemu_pid
  local status=$?
  qemu_pid=""
  set -e
  tr -d '\r' <"$log" 2>/dev/null | sed 's/^/  | /'
  if [ $status -ne 0 ] && ! grep -q '^@suite ' "$log" 2>/dev/null; then
    cat "$work/qemu.out"
    [ $status -eq 124 ] && { echo "guest_test: $suite: the guest did not start in time"; return 1; }
    skip "qemu-system-x86_64 cannot run a guest here (status $status)"
  fi
  [ $status -eq 124 ] && echo "guest_test: $suite: the guest did not end in time"
  tally "$suite" "$log"
}

# Every case announced must end in @ok; the suite must reach @end.
tally() {
  local suite="$1" log="$2"
  tr -d '\r' <"$log" | awk -v suite="$suite" '
    $1 == "@case" { open = $2 }
    $1 == "@ok" { passed++; open = "" }
    $1 == "@fail" { failed++; open = ""; print "guest_test: " suite ": FAILED " $0 }
    $1 == "@end" { ended = 1 }
    END {
      if (open != "") { print "guest_test: " suite ": the guest went down during " open; failed++ }
      else if (!ended) { print "guest_test: " suite ": the guest ended before its last case"; failed++ }
      printf "guest_test: %s: %d passed, %d failed\n", suite, passed, failed
      exit failed > 0
    }'
}

kernel_files
build_initramfs
status=0
for suite in "${suites[@]}"; do
  boot "$suite" || status=1
done
exit $status
