#!/usr/bin/env bash
# Builds the sample package and runs setup.exe from it under Wine, in a
# prefix kept under the build folder, then says where the result is.
# usage: scripts/demo.sh [--mode install|silent|uninstall] [--fresh]
#   install    setup.exe: the install wizard (the default)
#   silent     setup.exe s: installs without a window
#   uninstall  the installed copy's Uninstall\setup.exe delpkg: the uninstall wizard
#   --fresh    start from a new prefix
# The wizard needs a display to be used: on a machine without one it is shown
# on a virtual screen, photographed, and closed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

mode=install fresh=0
while [ $# -gt 0 ]; do
  case $1 in
    --mode) mode=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    *) echo "usage: $0 [--mode silent|install|uninstall] [--fresh]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
configure_and_build >/dev/null

export WINEPREFIX=$build/demo-prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$build/demo-home
mkdir -p "$HOME"
[ $fresh -eq 1 ] && rm -rf "$WINEPREFIX"
headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  start_xvfb
  trap stop_xvfb EXIT
fi
if [ ! -d "$WINEPREFIX" ]; then
  echo "Making the Wine prefix $WINEPREFIX ..."
  step "making the Wine prefix (wineboot)" wineboot -i || { rm -rf "$WINEPREFIX"; exit 1; }
  # The server that wineboot leaves behind would keep its desktop for the
  # wizard: let it end, so that the runs below start one on this display.
  wineserver -w
fi

# Photographs the wizard into $3 once its window shows its face: a visible
# window whose title ends with $1 (a regular expression), whose pixels on the
# screen are mostly those of the background picture $2. A fixed pause is not
# enough: the first program in a new prefix can take a minute to show up, and
# a window is mapped before it is painted.
wait_until_painted() {
  local title=$1 picture=$2 out=$3 id differing X Y WIDTH HEIGHT SCREEN WINDOW
  local total=$(( $(identify -format '%w*%h' "$picture") ))
  local deadline=$((SECONDS + 180))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$setup_pid" 2>/dev/null; then
      echo "setup.exe ended before its wizard was painted (see $build/demo-output.txt)" >&2
      return 1
    fi
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ] && eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"; then
      /usr/bin/import -display "$DISPLAY" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
        "$out.window.png" 2>/dev/null || true
      # The pixels that differ from the picture: the texts, buttons and bar
      # cover well under half of it; an unpainted window differs nearly everywhere.
      differing=$(compare -metric AE -fuzz 10% "$out.window.png" "$picture" null: 2>&1 || true)
      if awk -v d="$differing" -v t="$total" 'BEGIN { exit !(d != "" && d + 0 < t / 2) }'; then
        /usr/bin/import -display "$DISPLAY" -window root "$out"
        rm -f "$out.window.png"
        return 0
      fi
    fi
    sleep 0.5
  done
  echo "the wizard's window was not painted within 3 minutes; last look: $out.window.png" >&2
  return 1
}

rm -rf "$WINEPREFIX/drive_c/pkg"
cp -r "$build/package" "$WINEPREFIX/drive_c/pkg"
wineserver -p </dev/null >/dev/null 2>&1 || true   # already running after wineboot
# The prefix is 64-bit: its own commands run natively through the 64-bit
# loader, also where 32-bit programs (setup.exe) run emulated.
wine64=/usr/lib/wine/wine64
step "starting Wine's services" "$wine64" cmd /c exit

program_files=$("$wine64" cmd /c 'echo %ProgramFiles(x86)%' 2>/dev/null </dev/null | tr -d '\r')
case $mode in
  silent) args=("C:\\pkg\\setup.exe" s) ;;
  install) args=("C:\\pkg\\setup.exe") ;;
  uninstall) args=("$program_files\\QRT50X\\Uninstall\\setup.exe" delpkg) ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

echo "Running: wine ${args[*]}"
status=0
# Files, not pipes: the application that setup may start inherits them.
if [ $headless -eq 1 ] && [ "$mode" != silent ]; then
  wine "${args[@]}" </dev/null >"$build/demo-output.txt" 2>&1 &
  setup_pid=$!
  [ "$mode" = uninstall ] && title_end=' - Uninstallation Wizard$' || title_end=' - Installation Wizard$'
  status=0
  wait_until_painted "$title_end" "$build/res/pictures/background.bmp" "$build/demo-wizard.png" || status=$?
  if [ $status -eq 0 ]; then
    echo "No display: the wizard ran on a virtual screen; its picture is $build/demo-wizard.png"
    echo "Run this command on a desktop (with DISPLAY set) to click through it."
  fi
  wineserver -k 2>/dev/null || true
  exit $status
fi
wine "${args[@]}" </dev/null >"$build/demo-output.txt" 2>&1 || status=$?
echo "setup.exe ended with exit status $status (low 8 bits as Unix sees them; 0 means complete)."
install_dir=$WINEPREFIX/drive_c/${program_files#C:\\}/QRT50X
echo "Install folder: $install_dir"
[ -d "$install_dir" ] && find "$install_dir" -maxdepth 1 | sort | sed 's/^/  /'
wineserver -k 2>/dev/null || true
exit $status
