#!/usr/bin/env bash
# Measures setup.exe side by side with a peer installer of the same payload
# (made with NSIS) and with the floor (a program that only copies the files),
# under Wine in a fresh prefix made from the test templates, and prints one
# table of medians and ratios. The table is also written as JSON to
# <build>/bench/results.json, the raw measurements of run N to
# <build>/bench/raw_N.jsonl (and our upgrade's logs beside them).
# usage: scripts/bench.sh [--quick] [--runs N] [--rounds N] [--window-rounds N] [--arch 32|64]
#   --quick     one run of each figure and no warm-up: proves that the
#               benchmark works; its numbers are no measurement
#   --runs N    whole runs, each in a fresh prefix (default 3): a figure is
#               the median of the runs' medians, shown with each run's, as
#               one run on a shared machine is no measurement
#   --rounds N  measured rounds of each figure in each run, after the
#               warm-up (default 11)
#   --window-rounds N  the most measured rounds of the first window in each
#               run (default 40): past --rounds, its rounds go on until the
#               ratio over the first half of them and over the second half
#               agree within 0.1
#   --arch      the prefix: 32-bit (default) or 64-bit, where setup.exe
#               runs under WOW64
#   --in-suite  run by the test suite: everything is built; nothing is built
#               again (the tests beside it read the same package)
set -euo pipefail
source "$(dirname "$0")/common.sh"

quick=0 in_suite=0 runs=3 rounds=11 warmup=1 reps=40 arch=32 window_rounds=40
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1; shift ;;
    --in-suite) in_suite=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --window-rounds) window_rounds=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    *) echo "usage: $0 [--quick] [--runs N] [--rounds N] [--window-rounds N] [--arch 32|64]" >&2; exit 2 ;;
  esac
done
if [ $quick -eq 1 ]; then runs=1 rounds=1 warmup=0 reps=2 window_rounds=1; fi

if [ $in_suite -eq 0 ]; then
  "$root/scripts/install-deps.sh"
  configure_and_build
fi
"$root/tests/wine/make-templates.sh" "$build/wine"
take_ctest_screen
if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  trap stop_xvfb EXIT
fi

# The stage becomes C:\pkg of the benchmark's prefix:
#   payload\  the benchmark payload in the source layout (setup.exe beside it)
#   peer\     the peer installer of the same payload
#   payload2\, peer2\  the same for a later release (the upgrade figure)
#   clock\    the payload with the clocked wizard as setup.exe (where the
#             first window's time goes)
#   tools\    the floor and the Windows-side measuring programs
out=$build/bench
stage=$out/stage
rm -rf "$stage"
rm -f "$out"/raw*.jsonl "$out"/raw*.log "$out"/flushes_*.trace "$out"/first_window_*.bmp "$out"/first_window_*.png
python3 "$root/bench/make_payload.py" "$build/package" "$stage/payload" \
  --peer "$root/bench/peer/peer.nsi" "$stage/peer/peer_setup.exe"
python3 "$root/bench/make_payload.py" "$build/package" "$stage/payload2" --version 2.00.00 --seed 9 \
  --peer "$root/bench/peer/peer.nsi" "$stage/peer2/peer_setup.exe"
python3 "$root/bench/make_payload.py" "$build/package" "$stage/clock" --setup "$out/setup_window_clock.exe" >/dev/null
mkdir -p "$stage/tools"
cp "$out/floor.exe" "$out/floor_registered.exe" "$out/install_steps.exe" "$out/bench_driver.exe" "$build/tests/uninstall_stand_in.exe" \
  "$stage/tools/"
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
pkg='C:\pkg'
if [ "$arch" = 64 ]; then dir='C:\Program Files (x86)\QRT50X'; else dir='C:\Program Files\QRT50X'; fi

# NT 5.x (AppDefaults winxp for every contender): a first install there has
# no fixed pause. The application is not running, and each run starts from a
# machine without the installation.
driver_args=(
  --shot-dir "$(winpath "$out")"
  --rounds "$rounds" --warmup "$warmup" --reps "$reps" --window-rounds "$window_rounds"
  --windows-version winxp --dir "$dir" --source "$pkg\\payload"
  --ours "$pkg\\payload\\setup.exe s"
  --peer "$pkg\\peer\\peer_setup.exe /S"
  --upgrade-source "$pkg\\payload2"
  --ours-upgrade "$pkg\\payload2\\setup.exe s"
  --peer-upgrade "$pkg\\peer2\\peer_setup.exe /S"
  --floor "$pkg\\tools\\floor.exe"
  --floor-registered "$pkg\\tools\\floor_registered.exe"
  --steps "$pkg\\tools\\install_steps.exe"
  --uninstaller "$pkg\\tools\\uninstall_stand_in.exe"
  --ours-window "$pkg\\payload\\setup.exe"
  --peer-window "$pkg\\peer\\peer_setup.exe"
  --ours-window-clock "$pkg\\clock\\setup.exe"
  --module "$pkg\\payload\\setup.exe"
  --instance-mutex 'Global\Strandvue'
)
figures=(noop startup install memory upgrade upgrade_data steps uninstall uninstall_wizard firstwindow region)

name=bench
[ $quick -eq 1 ] && name=bench.quick
status=0
raws=()
for run in $(seq "$runs"); do
  echo "Running the benchmark under Wine, run $run of $runs ($arch-bit prefix, $rounds round(s) after $warmup warm-up) ..."
  raws+=(--raw "$out/raw_$run.jsonl" --trace "$out/flushes_$run.trace")
  # The host's flushes of every Wine process of the run, the server included
  # (a flush may be done by either): each call with its start (-ttt, the
  # clock of the records' host_start and host_end) and its time (-T). Only
  # those calls stop the traced processes (seccomp), so the trace costs little.
  strace -f -qq --seccomp-bpf -ttt -T -y -e trace=fsync,fdatasync,syncfs,sync,sync_file_range \
    -o "$out/flushes_$run.trace" env TEST_WINE_DIR="$build/wine" nice -n 10 "$root/tests/wine/run.sh" \
    --arch "$arch" --version winxp --package "$stage" "$name" -- 'C:\pkg\tools\bench_driver.exe' \
    --out "$(winpath "$out/raw_$run.jsonl")" "${driver_args[@]}" "${figures[@]}" || status=$?
done

for shot in "$out"/first_window_*.bmp; do
  [ -e "$shot" ] && /usr/bin/convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
done
i386=$("$root/scripts/emulate-i386.sh" status) || i386=native
python3 "$root/bench/report.py" "${raws[@]}" --stage "$stage" --json "$out/results.json" --i386 "$i386" \
  --map "$build/app/setup.map" \
  $([ $quick -eq 1 ] && echo --quick) || status=$((status == 0 ? 1 : status))
exit $status
