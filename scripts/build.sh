#!/usr/bin/env bash
# Builds setup.exe, the seven language libraries, the sample package and the
# release command's package check, and no test: what a release or a try
# under Wine needs. Installs what is missing first, as the other commands do.
# usage: scripts/build.sh
#   build/setup.exe   the program, without the record of a package
#   build/package/    the sample package, its setup.exe with its record
set -euo pipefail
source "$(dirname "$0")/common.sh"

case ${1:-} in
  "") ;;
  -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) sed -n '5,7p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
build_release_targets
echo "built: $build/setup.exe and the package $build/package"
