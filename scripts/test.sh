#!/usr/bin/env bash
# Builds everything and runs every test under Wine, on an Xvfb display, in
# fresh Wine prefixes under the build folder. Works on a fresh Debian machine.
# usage: scripts/test.sh [ctest options...]
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/install-deps.sh"
configure_and_build

# Test locales: Wine takes the system and user languages from them.
export LOCPATH=$build/locales
for locale in de_DE it_IT zh_TW en_US; do
  [ -d "$LOCPATH/$locale.UTF-8" ] || { mkdir -p "$LOCPATH"; localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8"; }
done

export TEST_WINE_DIR=$build/wine
"$root/tests/wine/make-templates.sh" "$TEST_WINE_DIR"

start_xvfb
trap stop_xvfb EXIT
ctest --test-dir "$build" --output-on-failure -j2 "$@"
