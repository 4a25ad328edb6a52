#!/usr/bin/env bash
# Makes a release: checks the package by the program's own rules, signs
# setup.exe and the seven language libraries when given a certificate, and
# writes the release folder and a zip of it. A package that fails a check is
# refused with what is wrong, and nothing is written.
# usage: scripts/release.sh --out DIR [--payload DIR --ini FILE]
#                           [--cert FILE.p12 --password-file FILE] [--no-build]
#   --out DIR         the release folder to make (it must not exist yet); the
#                     zip is DIR.zip
#   --payload DIR     a vendor's own payload: the files of the Application
#   --ini FILE        folder, and its setup.ini, shipped with the built
#                     setup.exe and language libraries; without these two,
#                     the built sample package (build/package)
#   --cert FILE.p12   sign with this certificate and key (PKCS#12), whose
#   --password-file F password is the first line of F
#   --no-build        take the build folder as it is
set -euo pipefail
source "$(dirname "$0")/common.sh"

usage() { sed -n '6,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
refuse() { echo "release: $*" >&2; echo "release: nothing was written" >&2; exit 1; }

out="" payload="" ini="" cert="" password_file="" build_first=1
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2:?}; shift 2 ;;
    --payload) payload=${2:?}; shift 2 ;;
    --ini) ini=${2:?}; shift 2 ;;
    --cert) cert=${2:?}; shift 2 ;;
    --password-file) password_file=${2:?}; shift 2 ;;
    --no-build) build_first=0; shift ;;
    *) usage ;;
  esac
done
[ -n "$out" ] || usage
out=$(realpath -m -- "$out")
[ -e "$out" ] && refuse "$out exists already: name a new release folder"
[ -e "$out.zip" ] && refuse "$out.zip exists already: name a new release folder"
[ -d "$(dirname "$out")" ] || refuse "the folder $(dirname "$out") does not exist"
# The folder's name is the top folder of the zip that users unpack on Windows.
name=$(basename "$out")
[[ $name =~ ^[A-Za-z0-9_+()-][A-Za-z0-9\ ._+()-]*[A-Za-z0-9_+()-]$|^[A-Za-z0-9_+()-]$ ]] \
  || refuse "the release folder's name \"$name\" is not a plain name: use letters, digits, blanks and . _ - + ( )"
{ [ -n "$payload" ] && [ -n "$ini" ]; } || { [ -z "$payload" ] && [ -z "$ini" ]; } \
  || refuse "--payload and --ini go together: a vendor's payload comes with its setup.ini"
{ [ -n "$cert" ] && [ -n "$password_file" ]; } || { [ -z "$cert" ] && [ -z "$password_file" ]; } \
  || refuse "--cert and --password-file go together"
[ -z "$cert" ] || [ -r "$cert" ] || refuse "cannot read the certificate $cert"
[ -z "$password_file" ] || [ -r "$password_file" ] || refuse "cannot read the password file $password_file"

if [ $build_first -eq 1 ]; then
  "$root/scripts/install-deps.sh" >/dev/null
  configure_and_build >/dev/null
fi
checker=$build/tools/package_check.exe
[ -f "$checker" ] || refuse "the package check is not built ($checker): build first"

# Everything is put together in a staging folder inside the build folder and
# moved to its place only once every check has passed.
staging=$(mktemp -d "$build/release-staging.XXXXXX")
trap 'rm -rf "$staging"' EXIT
pkg=$staging/package
signed_files=(setup.exe setupENU.dll setupCHT.dll setupCHS.dll setupJPN.dll setupDEU.dll setupKOR.dll setupFRA.dll)
if [ -z "$payload" ]; then
  [ -d "$build/package" ] || refuse "no built package in $build/package: build first"
  cp -r "$build/package" "$pkg"
else
  [ -d "$payload" ] || refuse "the payload folder $payload does not exist"
  [ -f "$ini" ] || refuse "the file $ini does not exist"
  mkdir -p "$pkg/Application"
  cp -r "$payload"/. "$pkg/Application/"
  cp "$ini" "$pkg/setup.ini"
  cp "$build/setup.exe" "$pkg/"
  for file in "${signed_files[@]:1}"; do
    cp "$build/payload/$file" "$pkg/"
  done
fi

# setup.exe reads setup.ini through the system's profile functions: a file
# without a UTF-16 byte-order mark is read in the machine's ANSI code page, so
# non-ASCII text in UTF-8 or in one code page shows as other characters on
# machines of other languages.
[ -f "$pkg/setup.ini" ] || refuse "the package has no setup.ini"
python3 - "$pkg/setup.ini" <<'PY' || refuse "setup.ini holds text that is not ASCII in an encoding setup.exe cannot tell (not UTF-16): save as UTF-16 with a byte-order mark"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if data.startswith(b"\xff\xfe") or all(0 < b < 0x80 for b in data) else 1)
PY

# The package check: the program's own rules, run under Wine in a prefix of
# its own, kept in the build folder.
export WINEPREFIX=$build/release-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$build/release-home
mkdir -p "$HOME"
if [ ! -d "$WINEPREFIX" ]; then
  WINEARCH=win32 wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
wineserver -p </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1
check_status=0
wine "$checker" "Z:${pkg//\//\\}" </dev/null >"$staging/check.txt" 2>/dev/null || check_status=$?
wineserver -k 2>/dev/null || true
problems=$(tr -d '\r' <"$staging/check.txt")
case $check_status in
  0) ;;
  1) refuse "the package is not usable: $problems" ;;
  *) refuse "the package check could not run (exit status $check_status): $problems" ;;
esac

if [ -n "$cert" ]; then
  # The certificate's own chain, and the system's authorities, to check each
  # signature just made.
  openssl pkcs12 -in "$cert" -passin "file:$password_file" -nokeys -out "$staging/chain.pem" 2>"$staging/openssl.txt" \
    || refuse "cannot open the certificate $cert with the password in $password_file: $(tail -n 1 "$staging/openssl.txt")"
  [ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >>"$staging/chain.pem"
  for file in "${signed_files[@]}"; do
    osslsigncode sign -pkcs12 "$cert" -readpass "$password_file" -h sha256 \
      -in "$pkg/$file" -out "$pkg/$file.signed" >"$staging/sign.txt" 2>&1 \
      || refuse "signing $file failed: $(tail -n 1 "$staging/sign.txt")"
    mv "$pkg/$file.signed" "$pkg/$file"
    osslsigncode verify -in "$pkg/$file" -CAfile "$staging/chain.pem" >"$staging/verify.txt" 2>&1 \
      || refuse "the signature of $file does not verify: $(grep -m1 -i 'fail\|error' "$staging/verify.txt")"
  done
fi

mv "$pkg" "$staging/$name"
(cd "$staging" && zip -q -r -X "$name.zip" "$name")
mv "$staging/$name" "$out"
mv "$staging/$name.zip" "$out.zip"
echo "release: $out and $out.zip ($([ -n "$cert" ] && echo "setup.exe and the language libraries signed" || echo unsigned))"
