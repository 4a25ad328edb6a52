#!/usr/bin/env bash
# Runs a Windows program in a fresh copy of a template prefix: one scenario.
# usage: run.sh [--arch 64|32] [--version winxp|win7|win10] [--locale ll_CC]
#               [--user-locale ll_CC] [--dpi N] [--package DIR] [--program-files NAME]
#               [--no-display] NAME -- PROGRAM [ARGS...]
#   --version  the Windows version Wine reports to setup.exe and the tests
#   --locale   system and user language (the locale must exist in $LOCPATH)
#   --user-locale  with --locale: the user's own language and UI language
#   --dpi      the screen's dots per inch (96 when not given)
#   --package  copied to C:\pkg before the run
#   --program-files  the system's Program Files folder is C:\NAME (a 32-bit
#              prefix), as on a Windows installed in a language that names it
#              so (German Windows XP: Programme)
#   --small-disk SIZE  the Program Files folder setup installs into lies on a
#              file system of its own of SIZE (tmpfs's size syntax: 6m), which
#              fills up for real (needs root)
#   --reuse    run in the scenario's prefix as an earlier run left it (kept
#              with KEEP_SCENARIOS=1), not in a fresh copy
#   --cut-after MS  end every Windows process of the prefix at once
#              (wineserver -k) MS milliseconds after the program started: as
#              near as Wine comes to a power cut; the run then succeeds
#   --no-display  the run has no display, as a machine or a session without
#              a screen: Wine's desktop and every program start without one
# Needs TEST_WINE_DIR (templates and scenarios) and DISPLAY for windows.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
take_ctest_screen
arch=64 version="" locale="" user_locale="" dpi="" package="" program_files="" small_disk="" reuse=0 cut_after=""
no_display=0
while [ $# -gt 0 ]; do
  case $1 in
    --arch) arch=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --locale) locale=$2; shift 2 ;;
    --user-locale) user_locale=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --package) package=$2; shift 2 ;;
    --program-files) program_files=$2; shift 2 ;;
    --small-disk) small_disk=$2; shift 2 ;;
    --reuse) reuse=1; shift ;;
    --cut-after) cut_after=$2; shift 2 ;;
    --no-display) no_display=1; shift ;;
    --) shift; break ;;
    *) name=$1; shift ;;
  esac
done
: "${TEST_WINE_DIR:?}" "${name:?}"
# Without a display FindWindowW sees no window of another process.
: "${DISPLAY:?run the tests on a display: scripts/test.sh starts Xvfb}"
[ $no_display -eq 0 ] || unset DISPLAY

prefix=$TEST_WINE_DIR/scenarios/$name
small_mount=""
if [ $reuse -eq 0 ]; then
  # A small disk left mounted by an ended run of this scenario goes first.
  while mountpoint -q "$prefix/drive_c/Program Files (x86)" 2>/dev/null ||
        mountpoint -q "$prefix/drive_c/Program Files" 2>/dev/null; do
    umount "$prefix/drive_c/Program Files (x86)" 2>/dev/null || umount "$prefix/drive_c/Program Files"
  done
  # So do the server and programs of a run that was ended at its time limit.
  if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
  rm -rf "$prefix"
  mkdir -p "$TEST_WINE_DIR/scenarios"
  # The system folders are most of a prefix and are only read during a test:
  # they are hard-linked. Everything else (registry, users, Program Files) is
  # copied, since Wine rewrites some of those files in place.
  template=$TEST_WINE_DIR/template$arch
  mkdir -p "$prefix/drive_c/windows"
  for entry in "$template"/* "$template"/.[!.]*; do
    [ -e "$entry" ] && [ "$(basename "$entry")" != drive_c ] && cp -a "$entry" "$prefix/"
  done
  for entry in "$template"/drive_c/*; do
    [ "$(basename "$entry")" != windows ] && cp -a "$entry" "$prefix/drive_c/"
  done
  for entry in "$template"/drive_c/windows/*; do
    case $(basename "$entry") in
      system32|syswow64) cp -al "$entry" "$prefix/drive_c/windows/" ;;
      *) cp -a "$entry" "$prefix/drive_c/windows/" ;;
    esac
  done

  if [ -n "$version" ]; then
    # Written before the server starts, so no Wine process is needed for it.
    for exe in setup.exe e2e_tests.exe unit_tests.exe; do
      printf '\n[Software\\\\Wine\\\\AppDefaults\\\\%s] 1700000000\n"Version"="%s"\n' "$exe" "$version" \
        >> "$prefix/user.reg"
    done
  fi
  if [ -n "$dpi" ]; then
    # Wine reads the DPI from LogPixels when its server starts: the user's
    # desktop setting and the current hardware profile's fonts, both set here.
    hex=$(printf '%08x' "$dpi")
    sed -i "s/^\"LogPixels\"=dword:[0-9a-f]*$/\"LogPixels\"=dword:$hex/" "$prefix/user.reg" "$prefix/system.reg"
    printf '\n[Control Panel\\\\Desktop] 1700000000\n"LogPixels"=dword:%s\n' "$hex" >> "$prefix/user.reg"
  fi
  if [ -n "$program_files" ]; then
    # Wine makes "Program Files" whatever the language; a Windows installed in
    # German names its folder Programme, and so does its registry.
    mkdir -p "$prefix/drive_c/$program_files"
    sed -i "s/^\"ProgramFilesDir\"=\"C:\\\\\\\\Program Files\"\$/\"ProgramFilesDir\"=\"C:\\\\\\\\$program_files\"/" \
      "$prefix/system.reg"
    grep -qF "\"ProgramFilesDir\"=\"C:\\\\$program_files\"" "$prefix/system.reg" ||
      { echo "run.sh: no ProgramFilesDir to change in $prefix/system.reg" >&2; exit 2; }
  fi
  if [ -n "$package" ]; then
    cp -r "$package" "$prefix/drive_c/pkg"
  fi
  if [ -n "$small_disk" ]; then
    # The folder a 32-bit program installs into: "Program Files (x86)" in a
    # 64-bit prefix. Its contents move onto the small file system.
    if [ "$arch" = 64 ]; then small_mount="$prefix/drive_c/Program Files (x86)"; else small_mount="$prefix/drive_c/Program Files"; fi
    mv "$small_mount" "$small_mount.full"
    mkdir "$small_mount"
    mount -t tmpfs -o "size=$small_disk" tmpfs "$small_mount" ||
      { echo "run.sh: cannot mount a small file system on $small_mount (root needed)" >&2; exit 2; }
    cp -a "$small_mount.full"/. "$small_mount"/
    rm -rf "$small_mount.full"
  fi

fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$TEST_WINE_DIR/home
if [ -n "$locale" ]; then
  export LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8
  if [ -n "$user_locale" ]; then
    # Wine takes the user's languages from LC_MESSAGES, which LC_ALL overrides.
    unset LC_ALL
    export LC_CTYPE=$locale.UTF-8 LC_MESSAGES=$user_locale.UTF-8
  fi
fi

# Wine's background processes inherit the first process's standard handles:
# start them on /dev/null so that the harness's pipe closes with the test.
wineserver -p </dev/null >/dev/null 2>&1 || true
# In a 64-bit prefix the 64-bit loader starts them: where 32-bit programs
# run emulated, the 32-bit loader alone costs a second or two.
if [ "$arch" = 64 ]; then services_wine=/usr/lib/wine/wine64; else services_wine=wine; fi
step "starting Wine's services in $prefix" "$services_wine" cmd /c exit
status=0
if [ -n "$cut_after" ]; then
  wine "$@" </dev/null &
  sleep "$(awk "BEGIN { print $cut_after / 1000 }")"
  wineserver -k 2>/dev/null || true
  wait || true
else
  wine "$@" </dev/null || status=$?
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
[ -n "$small_mount" ] && umount "$small_mount"
# A failed scenario's prefix stays for a look; a passed one goes.
[ $status -eq 0 ] && [ -z "${KEEP_SCENARIOS:-}" ] && rm -rf "$prefix"
exit $status
