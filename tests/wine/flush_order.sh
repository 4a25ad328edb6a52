#!/usr/bin/env bash
# The order of the disk's work in a real first install and a real upgrade,
# read from the host's trace of the scenario's Wine processes (the server
# included): every file of the new release is on the disk (its flush has
# returned) before the mark is written into it, and the mark before the
# rename that swaps the release in. tests/wine/flush_order.py reads the
# trace; it also proves on each trace that a flush left out is caught.
# usage: flush_order.sh [run.sh options...] NAME INSTALL_DIR
#   INSTALL_DIR  the install folder as the prefix's Windows sees it
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
options=()
while [ $# -gt 2 ]; do options+=("$1"); shift; done
name=$1 install_dir=$2
export KEEP_SCENARIOS=1
prefix=$TEST_WINE_DIR/scenarios/$name
traces=$TEST_WINE_DIR/scenarios/$name.traces
rm -rf "$traces"
mkdir -p "$traces"

# The prefix with release 1.0 at C:\pkg and release 2.0 (another version and
# another program file) at C:\next.
"$here/run.sh" "${options[@]}" "$name" -- cmd /c exit
cp -r "$prefix/drive_c/pkg" "$prefix/drive_c/next"
# Its files change: it runs the build's setup.exe, which carries no record of
# the sample's files.
# (TEST_WINE_DIR is the build folder's wine/.)
cp "$(dirname "$TEST_WINE_DIR")/tests/unrecorded_setup.exe" "$prefix/drive_c/next/setup.exe"
sed -i 's/^Version=.*/Version=2.00.00/' "$prefix/drive_c/next/setup.ini"
app=$(sed -n 's/^APPFileName=//p' "$prefix/drive_c/next/setup.ini" | tr -d '\r')
printf 'release 2.0' >> "$prefix/drive_c/next/Application/$app"

# The install folder on the host: C:\ is the prefix's drive_c.
host_dir=$prefix/drive_c/$(printf '%s' "${install_dir#[Cc]:\\}" | tr '\\' '/')

# Only the calls that make a file, rename one or write it to the disk stop
# the traced processes (seccomp), so the trace costs little.
calls=fsync,fdatasync,syncfs,sync,sync_file_range,open,openat,creat,rename,renameat,renameat2
status=0
for run in 'install C:\pkg\setup.exe' 'upgrade C:\next\setup.exe'; do
  set -- $run
  echo "flush_order.sh: $1 ($2 s), traced"
  strace -f -qq --seccomp-bpf -ttt -T -y -e trace=$calls -o "$traces/$1.trace" \
    "$here/run.sh" --reuse "${options[@]}" "$name" -- "$2" s || { echo "flush_order.sh: $1 did not complete" >&2; status=1; break; }
  python3 "$here/flush_order.py" "$traces/$1.trace" "$host_dir" || { status=1; break; }
done
if [ $status -eq 0 ]; then rm -rf "$prefix" "$traces"; fi
exit $status
