#!/usr/bin/env bash
# Takes the gallery's screenshot: runs the gallery in a fresh prefix, waits
# until it says it is drawn, grabs its part of the screen and lets it end.
# usage: gallery.sh GALLERY_EXE OUT_PNG   (RUN_IN_WINE, TEST_WINE_DIR, DISPLAY set)
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
take_ctest_screen
exe=$1 out=$2
: "${RUN_IN_WINE:?}" "${DISPLAY:?}"
work=$(dirname "$out")/gallery-run
rm -rf "$work"
mkdir -p "$work"

"$RUN_IN_WINE" --arch 32 controls.gallery -- "$exe" "Z:$work/ready" "Z:$work/done" &
gallery=$!
for _ in $(seq 600); do
  [ -f "$work/ready" ] && break
  kill -0 $gallery 2>/dev/null || break
  sleep 0.1
done
if [ ! -f "$work/ready" ]; then
  echo "the gallery did not come up" >&2
  wait $gallery || true
  exit 1
fi
geometry=$(cat "$work/ready")
import -display "$DISPLAY" -window root -crop "$geometry" +repage "$out"
touch "$work/done"
wait $gallery
echo "screenshot: $out ($geometry)"
