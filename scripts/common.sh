# Shared by the scripts: where things are, and how to build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}

configure_and_build() {
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
  cmake --build "$build" -j"$(nproc)"
}

# Starts Xvfb on a display of its own choosing (-displayfd: no race with
# another run picking the same free number) and exports DISPLAY.
start_xvfb() {
  local fifo n=""
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb-display.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$fifo.log" 2>&1 &
  xvfb_pid=$!
  # The display number arrives once the server accepts connections.
  read -r -t 30 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start; its output:" >&2
    tail -n 20 "$fifo.log" >&2
    rm -f "$fifo.log"
    return 1
  fi
  rm -f "$fifo.log"
  export DISPLAY=":$n"
}

stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}

# No script ends with a bare exit status: a failing command says where it
# failed. (The steps below that hide their output show its tail instead.)
trap 'echo "$(basename "$0"): line $LINENO: \"$BASH_COMMAND\" failed (exit status $?)" >&2' ERR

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
