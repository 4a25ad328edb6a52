#!/usr/bin/env bash
# Runs 32-bit x86 programs (Wine's 32-bit loader, and with it setup.exe and
# every 32-bit Windows process) under qemu's user-mode emulator, for
# machines whose kernel runs no 32-bit x86 code at all. Run as root.
# usage: scripts/emulate-i386.sh on|off|status
#   on      install qemu-user-static from bookworm-backports (version 10:
#           bookworm's 7.2 takes a minute for each Wine process) and
#           register it for 32-bit x86 programs with binfmt_misc
#   off     unregister it: 32-bit programs run natively again, where the
#           kernel can run them
#   status  say whether 32-bit programs run emulated (exit 0) or not (1)
# install-deps.sh turns it on by itself where a 32-bit program cannot start;
# "on" on a machine that runs them natively makes it measure the emulated
# test bed.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
entry=$binfmt/qemu-i386
qemu=/usr/bin/qemu-i386-static
min_major=10
# The magic and mask for i386 ELF programs from qemu's binfmt configuration script.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

fail() { echo "emulate-i386: $*" >&2; exit 1; }

# The emulator's version as major.minor, or nothing.
qemu_version() {
  [ -x "$qemu" ] && "$qemu" --version 2>/dev/null | sed -n '1s/.*version \([0-9][0-9]*\.[0-9][0-9]*\).*/\1/p'
}

enabled() { [ -f "$entry" ] && head -n 1 "$entry" | grep -qx enabled; }

install_qemu() {
  local version
  version=$(qemu_version || true)
  [ -n "$version" ] && [ "${version%%.*}" -ge $min_major ] && return 0
  local sources=/etc/apt/sources.list.d/bookworm-backports.sources
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' >"$sources"
  fi
  local log
  log=$(mktemp)
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
           --no-install-recommends -t bookworm-backports qemu-user-static; } >"$log" 2>&1; then
    echo "emulate-i386: installing qemu-user-static from bookworm-backports failed:" >&2
    tail -n 20 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  version=$(qemu_version || true)
  [ -n "$version" ] && [ "${version%%.*}" -ge $min_major ] ||
    fail "qemu-user-static ${version:-(no version)} was installed; version $min_major or later is needed (older ones take a minute for each Wine process)"
}

register() {
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
      fail "cannot mount binfmt_misc on $binfmt (is this run as root, and may this machine mount it?)"
  fi
  # F opens the emulator now, so it works inside any mount namespace or
  # chroot; an earlier registration may hold an older emulator open.
  [ -f "$entry" ] && echo -1 >"$entry"
  printf ':qemu-i386:M::%s:%s:%s:F' "$magic" "$mask" "$qemu" >"$binfmt/register" ||
    fail "binfmt_misc refused the registration of $qemu"
}

case ${1:-} in
  on)
    install_qemu
    register
    echo "emulate-i386: 32-bit x86 programs now run under qemu-i386-static $(qemu_version)"
    ;;
  off)
    if [ -f "$entry" ]; then echo -1 >"$entry"; fi
    echo "emulate-i386: 32-bit x86 programs are no longer emulated"
    ;;
  status)
    if enabled; then echo "emulated by qemu-i386-static $(qemu_version)"; exit 0; fi
    echo native
    exit 1
    ;;
  *) echo "usage: $0 on|off|status" >&2; exit 2 ;;
esac
