#!/usr/bin/env bash
# Builds everything and runs every test under Wine, on an Xvfb display, in
# fresh Wine prefixes under the build folder. Works on a fresh Debian machine.
# usage: scripts/test.sh [ctest options...]
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-deps.sh"
configure_and_build

# Test locales: Wine takes the system and user languages from them.
LOCPATH=$build/locales
for locale in de_DE it_IT zh_TW en_US; do
  [ -d "$LOCPATH/$locale.UTF-8" ] || { mkdir -p "$LOCPATH"; localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8"; }
done

"$root/tests/wine/make-templates.sh" "$build/wine"

# Two screens: the tests with windows run two at a time, each on its own.
trap stop_xvfb EXIT
start_xvfb
first=$DISPLAY
start_xvfb
ctest_screens "$build/ctest-screens.json" "$first" "$DISPLAY"
export DISPLAY=$first
status=0
# A scenario that runs past its limit runs once more: under emulation a Wine
# process now and then does not end after its test has passed. A failure is
# never run again, and a scenario that hangs every time still fails.
ctest --test-dir "$build" --output-on-failure -j2 --resource-spec-file "$build/ctest-screens.json" \
  --repeat after-timeout:2 "$@" || status=$?

# The wizard's screenshots, kept as build artifacts.
for shot in "$build"/artifacts/screens/*.bmp; do
  [ -e "$shot" ] || continue
  /usr/bin/convert "$shot" "${shot%.bmp}.png" && rm "$shot"
done
[ -d "$build/artifacts" ] && echo "Screenshots: $build/artifacts/screens"
exit $status
