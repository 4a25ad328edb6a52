#!/usr/bin/env bash
# Makes the template Wine prefixes of a test run, one 64-bit (the program runs
# under WOW64) and one 32-bit, under DIR. Scenarios copy them; nothing here
# touches ~/.wine or $HOME.
# usage: make-templates.sh DIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
dir=$(realpath -m "$1")   # Wine wants absolute paths
mkdir -p "$dir"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

for arch in 64 32; do
  prefix=$dir/template$arch
  [ -f "$prefix/.ready" ] && continue
  rm -rf "$prefix"
  started=$SECONDS
  export WINEPREFIX=$prefix
  # A home of its own: a fresh prefix links its user folders to $HOME.
  export HOME=$dir/home
  mkdir -p "$HOME"
  if [ "$arch" = 32 ]; then export WINEARCH=win32; else export WINEARCH=win64; fi
  step "making the $arch-bit template prefix $prefix (wineboot)" wineboot -i
  # Without a window manager under Xvfb, hiding an active window stalls.
  # The 64-bit loader where it can: it runs natively where 32-bit programs are emulated.
  if [ "$arch" = 32 ]; then reg_wine=wine; else reg_wine=/usr/lib/wine/wine64; fi
  step "setting the X11 driver's Managed value in $prefix" \
    "$reg_wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  wineserver -k 2>/dev/null || true
  wineserver -w
  # Real folders in place of the links to $HOME.
  for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link"; mkdir -p "$link"; fi
  done
  touch "$prefix/.ready"
  echo "made Wine prefix template$arch in $((SECONDS - started)) s"
done
