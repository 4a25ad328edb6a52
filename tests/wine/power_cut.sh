#!/usr/bin/env bash
# A power cut during an upgrade, as near as Wine comes to one: every Windows
# process of the prefix (setup, the service tool, the service) ends at once
# at moments spread over a whole upgrade, and the next run must find one
# whole release and finish the work. Several runs in one prefix.
# usage: power_cut.sh [run.sh options...] NAME E2E_TESTS_EXE
# (E2E_* variables as for the end-to-end scenarios)
set -euo pipefail
here=$(dirname "$0")
options=()
while [ $# -gt 2 ]; do options+=("$1"); shift; done
name=$1 e2e=$2
export KEEP_SCENARIOS=1 E2E_KEEP_STATE=1
prefix=$TEST_WINE_DIR/scenarios/$name

"$here/run.sh" "${options[@]}" "$name" -- "$e2e" --gtest_filter=PowerCut.Prepare
whole=$(cat "$prefix/drive_c/upgrade-ms.txt")
# Starting the program through the wine launcher takes a while before setup
# runs: the moments lie between that and the end of a whole upgrade.
for quarter in 1 2 3 4; do
  ms=$((500 + whole * quarter / 4))
  echo "power_cut.sh: cut after $ms ms (a whole upgrade: $whole ms)"
  "$here/run.sh" --reuse "${options[@]}" --cut-after "$ms" "$name" -- 'C:\next\setup.exe' s
  "$here/run.sh" --reuse "${options[@]}" "$name" -- "$e2e" --gtest_filter=PowerCut.AfterTheCut
done
rm -rf "$prefix"
