#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine (run as root).
# Idempotent: a machine that already has everything only gets checked.
# Where the kernel runs no 32-bit x86 programs, it sets up their emulation.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  cmake make
  g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686
  wine wine32:i386 wine64
  xvfb xdotool imagemagick fonts-wqy-microhei locales
  python3 python3-pil
  googletest
  nsis   # makensis, for the peer installer of the benchmarks
  strace   # the host's flushes: the benchmark's flush figures and the test of their order
  osslsigncode openssl unzip   # the release command: signing; its test: certificates, time stamps, extracting the zip
  python3-yaml python3-jsonschema   # the package-manager manifests of a release, and their check against the schemas
)

# Starts Wine's 32-bit loader, the program every 32-bit Windows process
# begins with; prints what it said when it cannot start.
probe_i386() {
  local out
  if out=$(/usr/lib/wine/wine --version 2>&1 </dev/null); then return 0; fi
  printf '%s\n' "$out" | tail -n 5
  return 1
}

# Some kernels run no 32-bit x86 code at all ("Exec format error"): there
# the 32-bit side of Wine runs under qemu's user-mode emulator.
ensure_i386() {
  local said
  if said=$(probe_i386); then
    if "$root/scripts/emulate-i386.sh" status >/dev/null; then
      echo "install-deps: 32-bit x86 programs run $("$root/scripts/emulate-i386.sh" status), slower than natively"
    fi
    return 0
  fi
  echo "install-deps: this machine does not start 32-bit x86 programs (Wine's 32-bit loader said: ${said:-nothing}); setting up qemu"
  "$root/scripts/emulate-i386.sh" on >/dev/null || {
    echo "install-deps: 32-bit programs cannot run here, and their emulation could not be set up (see above)" >&2
    exit 1
  }
  if ! said=$(probe_i386); then
    echo "install-deps: Wine's 32-bit loader does not start even under qemu-i386-static:" >&2
    printf '%s\n' "$said" >&2
    exit 1
  fi
  echo "install-deps: 32-bit x86 programs run $("$root/scripts/emulate-i386.sh" status), slower than natively"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  log=$(mktemp)
  if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    echo "install-deps: installing the packages failed:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  rm -f "$log"
  echo "install-deps: done"
fi
ensure_i386
