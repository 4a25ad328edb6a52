# Shared by the scripts: where things are, and how to build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

configure_and_build() {
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
  cmake --build "$build" -j"$(nproc)"
}

# What a release needs, and no test: setup.exe, the language libraries, the
# sample package and the package check. The tests stay configured (the
# same build folder serves scripts/test.sh), they are only not compiled.
build_release_targets() {
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target package package_check
}

# Starts an Xvfb server on a display of its own choosing (-displayfd: no
# race with another run picking the same free number) and exports DISPLAY.
# Each call adds a server; stop_xvfb ends them all.
xvfb_pids=()
start_xvfb() {
  local fifo n="" pid
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$fifo.log" 2>&1 &
  pid=$!
  # The display number arrives once the server accepts connections.
  read -r -t 30 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "Xvfb did not start; its output:" >&2
    tail -n 20 "$fifo.log" >&2
    rm -f "$fifo.log"
    return 1
  fi
  rm -f "$fifo.log"
  xvfb_pids+=("$pid")
  export DISPLAY=":$n"
}

stop_xvfb() {
  local pid
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  xvfb_pids=()
}

# The tests that put windows on a screen each take one of the run's screens
# (CTest's resource "screen", one slot per Xvfb display, id "d<number>"), so
# that two of them can run at once without one's windows covering the other's.
# Writes the resource file for the displays given: ctest_screens FILE :N...
ctest_screens() {
  local file=$1 sep="" d
  shift
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"screen": ['
    for d in "$@"; do printf '%s{"id": "d%s", "slots": 1}' "$sep" "${d#:}"; sep=", "; done
    printf ']}]}\n'
  } >"$file"
}

# In a test that CTest gave a screen: that screen becomes DISPLAY.
take_ctest_screen() {
  local group=${CTEST_RESOURCE_GROUP_0_SCREEN:-}   # "id:d93,slots:1"
  [ -n "$group" ] || return 0
  group=${group#id:d}
  export DISPLAY=":${group%%,*}"
}

# No script ends with a bare exit status: a failing command says where it
# failed. (The steps below that hide their output show its tail instead.)
trap 'echo "$(basename "$0"): line $LINENO: \"$BASH_COMMAND\" failed (exit status $?)" >&2' ERR
set -o errtrace   # in functions too

# Runs one step with its output in a file (never a pipe: Wine's background
# processes inherit it and would hold a pipe open); on failure says which
# step failed and shows the tail of its output.
# usage: step "what it does" command [args...]
step() {
  local what=$1 log status=0
  shift
  log=$(mktemp "${TMPDIR:-/tmp}/step.XXXXXX")
  "$@" </dev/null >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "failed: $what (exit status $status): $*" >&2
    echo "--- the last lines of its output:" >&2
    tail -n 25 "$log" >&2
    echo "---" >&2
  fi
  rm -f "$log"
  return $status
}
