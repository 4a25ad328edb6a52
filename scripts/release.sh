#!/usr/bin/env bash
# Makes a release: checks the package by the program's own rules, signs
# setup.exe and the seven language libraries when given a certificate, and
# writes the release folder and a zip of it. A package that fails a check is
# refused with what is wrong, and nothing is written.
# usage: scripts/release.sh --out DIR [--payload DIR --ini FILE]
#                           [--earlier DIR|ZIP]
#                           [--cert FILE.p12 --password-file FILE
#                            [--sign-payload] [--timestamp URL]]
#                           [--download-url URL] [--no-build]
#   --out DIR         the release folder to make (it must not exist yet); the
#                     zip is DIR.zip
#   --payload DIR     a vendor's own payload: the files of the Application
#   --ini FILE        folder, and its setup.ini, shipped with the built
#                     setup.exe and language libraries; without these two,
#                     the built sample package (build/package)
#   --earlier DIR|ZIP the release before this one (its folder or zip): its
#                     APPFolderName must be this release's, or the new
#                     release would install beside it as another product
#   --cert FILE.p12   sign with this certificate and key (PKCS#12), whose
#   --password-file F password is the first line of F
#   --sign-payload    sign the payload's own programs too: the application,
#                     mingwm10.dll and Zerbex.exe
#   --timestamp URL   time-stamp every signature at this RFC 3161 server
#   --download-url URL  where users will download the zip: writes the Windows
#                     package manager's manifests of the release into
#                     DIR.manifests
#   --no-build        take the build folder as it is (scripts/build.sh builds)
set -euo pipefail
source "$(dirname "$0")/common.sh"

usage_text() { sed -n '6,28p' "$0" | sed 's/^# \{0,1\}//'; }
usage() { usage_text >&2; exit 2; }
refuse() { echo "release: $*" >&2; echo "release: nothing was written" >&2; exit 1; }

out="" payload="" ini="" earlier="" cert="" password_file="" build_first=1 sign_payload=0 timestamp="" download_url=""
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2:?}; shift 2 ;;
    --payload) payload=${2:?}; shift 2 ;;
    --ini) ini=${2:?}; shift 2 ;;
    --earlier) earlier=${2:?}; shift 2 ;;
    --cert) cert=${2:?}; shift 2 ;;
    --password-file) password_file=${2:?}; shift 2 ;;
    --sign-payload) sign_payload=1; shift ;;
    --timestamp) timestamp=${2:?}; shift 2 ;;
    --download-url) download_url=${2:?}; shift 2 ;;
    --no-build) build_first=0; shift ;;
    -h|--help) usage_text; exit 0 ;;
    *) usage ;;
  esac
done
[ -n "$out" ] || usage
out=$(realpath -m -- "$out")
[ -e "$out" ] && refuse "$out exists already: name a new release folder"
[ -e "$out.zip" ] && refuse "$out.zip exists already: name a new release folder"
[ -z "$download_url" ] || [ ! -e "$out.manifests" ] || refuse "$out.manifests exists already: name a new release folder"
[ -d "$(dirname -- "$out")" ] || refuse "the folder $(dirname -- "$out") does not exist"
# The folder's name is the top folder of the zip that users unpack on Windows,
# and an argument of the tools that make it: one that begins with a dash
# reads as an option. The package check applies setup's own name rules to it
# as well (device names).
name=$(basename -- "$out")
[[ $name != -* ]] || refuse "the release folder's name \"$name\" begins with -, which programs read as an option"
[[ $name =~ ^[A-Za-z0-9_+()-][A-Za-z0-9\ ._+()-]*[A-Za-z0-9_+()-]$|^[A-Za-z0-9_+()-]$ ]] \
  || refuse "the release folder's name \"$name\" is not a plain name: use letters, digits, blanks and . _ - + ( )"
{ [ -n "$payload" ] && [ -n "$ini" ]; } || { [ -z "$payload" ] && [ -z "$ini" ]; } \
  || refuse "--payload and --ini go together: a vendor's payload comes with its setup.ini"
{ [ -n "$cert" ] && [ -n "$password_file" ]; } || { [ -z "$cert" ] && [ -z "$password_file" ]; } \
  || refuse "--cert and --password-file go together"
[ -z "$earlier" ] || [ -d "$earlier" ] || [ -f "$earlier" ] \
  || refuse "--earlier $earlier: no such folder or zip; give the earlier release's folder or its zip"
[ -z "$cert" ] || [ -r "$cert" ] || refuse "cannot read the certificate $cert"
[ -z "$password_file" ] || [ -r "$password_file" ] || refuse "cannot read the password file $password_file"
{ [ $sign_payload -eq 0 ] && [ -z "$timestamp" ]; } || [ -n "$cert" ] \
  || refuse "--sign-payload and --timestamp sign: they need --cert and --password-file"
[ -z "$timestamp" ] || [[ $timestamp =~ ^https?://[^[:space:]]+$ ]] \
  || refuse "--timestamp takes the http:// or https:// address of a time-stamp server, not \"$timestamp\""
# The package manager downloads the zip from this address and checks its hash.
[ -z "$download_url" ] || { [[ $download_url =~ ^[Hh][Tt][Tt][Pp][Ss]?://[^[:space:]]+$ ]] && [ ${#download_url} -le 2048 ]; } \
  || refuse "--download-url takes the http:// or https:// address the zip will be downloaded from, not \"$download_url\""
[ -z "$download_url" ] || python3 -c 'import yaml' 2>/dev/null \
  || refuse "the manifests need Python's yaml module (python3-yaml): run scripts/install-deps.sh"

if [ $build_first -eq 1 ]; then
  echo "release: building setup.exe, the language libraries and the package check" \
    "(the first build on a machine takes some minutes) ..." >&2
  "$root/scripts/install-deps.sh" >/dev/null
  build_release_targets >/dev/null
fi
echo "release: checking the package ..." >&2
checker=$build/tools/package_check.exe
[ -f "$checker" ] || refuse "the package check is not built ($checker): build first"

# Everything is put together in a staging folder inside the build folder and
# moved to its place only once every check has passed. Every ending removes
# it, a signal's too, and ends the step then running (the package check's
# Wine server, a signature waiting for the time-stamp server).
staging="" child="" own_server=0 publishing=0 published=0 zip_temp="" published_names=()
cleanup() {
  set +e
  [ -n "$child" ] && kill "$child" 2>/dev/null
  [ $own_server -eq 1 ] && wineserver -k 2>/dev/null
  [ -n "$child" ] && wait "$child" 2>/dev/null
  [ -n "$staging" ] && rm -rf -- "$staging"
  [ -n "$zip_temp" ] && rm -f -- "$zip_temp"
  # Only what this release made: never a name someone else made meanwhile.
  if [ $publishing -eq 1 ] && [ $published -eq 0 ]; then
    for made_name in "${published_names[@]}"; do rm -rf -- "$made_name"; done
  fi
  return 0
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# A step that may take long runs in the background: a signal then ends the
# release at once rather than after the step.
step() {
  "$@" &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=""
  return $status
}
tree() { python3 "$root/scripts/release_tree.py" "$@"; }
# Moves the staged folder's entries into the new folder made here; a folder
# of that name made by someone else, or an entry put into it meanwhile, is
# refused (mv -n never replaces; what it left behind shows it).
publish_folder() {   # staged folder, new folder
  mkdir -- "$2" 2>/dev/null || refuse "$2 was made meanwhile by someone else"
  published_names+=("$2")
  find "$1" -mindepth 1 -maxdepth 1 -exec mv -n -t "$2" -- {} +
  rmdir -- "$1" 2>/dev/null || refuse "$2: a name in it was made meanwhile by someone else"
}
wine_path() { local path=${1//\//\\}; echo "Z:$path"; }

# A release that could not clean up (killed outright, or its machine
# stopped) left its staging folder, named after its process: the next
# release removes it once that process is gone.
for old in "$build"/release-staging.*; do
  [[ $old =~ /release-staging\.([0-9]+)\.[^/]*$ ]] || continue
  [ -e "/proc/${BASH_REMATCH[1]}" ] || rm -rf -- "$old"
done
staging=$(mktemp -d "$build/release-staging.$$.XXXXXX")
pkg=$staging/package
signed_files=(setup.exe setupENU.dll setupCHT.dll setupCHS.dll setupJPN.dll setupDEU.dll setupKOR.dll setupFRA.dll)
# The zip stores what the folder holds: a symbolic link would ship what it
# points to (a signing key beside the payload, or the whole disk), and a
# hard link a file that its other name changes, so anything but folders and
# files of one name is refused. Each entry is judged on what the copy opened,
# so nothing swapped in after a check is copied.
if [ -z "$payload" ]; then
  [ -d "$build/package" ] || refuse "no built package in $build/package: build first"
  tree copy "$build/package" "$pkg" >"$staging/kinds.txt" || refuse "$(cat "$staging/kinds.txt")"
  # Refusals name the files where the user can find them.
  ini=$build/package/setup.ini
  payload=$build/package/Application
  built_from=$build/package
else
  built_from=$build/res
  [ -d "$payload" ] || refuse "--payload $payload: no such folder; give the folder that holds your program," \
    "mingwm10.dll, Zerbex.exe, Translations/ and Images/"
  [ -e "$ini" ] || [ -L "$ini" ] || refuse "--ini $ini: no such file; give your product's setup.ini"
  # A whole package given as the payload would ship a package inside the
  # package. The answer keeps the user's own setup.ini: the package's may be
  # the sample's.
  if [ -d "$payload/Application" ] && { [ -e "$payload/setup.exe" ] || [ -e "$payload/setup.ini" ]; }; then
    refuse "--payload takes the files that go into the package's Application folder (the program, mingwm10.dll," \
      "Zerbex.exe, Translations/, Images/), and $payload is a whole package: give --payload $payload/Application" \
      "--ini $ini"
  fi
  mkdir -- "$pkg"
  tree copy "$payload" "$pkg/Application" >"$staging/kinds.txt" || refuse "the payload: $(cat "$staging/kinds.txt")"
  tree copy-file "$ini" "$pkg/setup.ini" >"$staging/kinds.txt" \
    || refuse "the setup.ini given with --ini: $(cat "$staging/kinds.txt"); give the file itself"
  [ -f "$build/setup.exe" ] || refuse "no built setup.exe in $build: run scripts/build.sh (or leave out --no-build)"
  cp -- "$build/setup.exe" "$pkg/"
  for file in "${signed_files[@]:1}"; do
    [ -f "$build/res/$file" ] \
      || refuse "no built language library $build/res/$file: run scripts/build.sh (or leave out --no-build)"
    cp -- "$build/res/$file" "$pkg/"
  done
fi
# From here on the staging copy is what is checked, signed and zipped.
tree names "$pkg" "$name" "$staging/names.bin" >"$staging/kinds.txt" || refuse "$(cat "$staging/kinds.txt")"

# setup.exe reads setup.ini through the system's profile functions: a file
# without a UTF-16 byte-order mark is read in the machine's ANSI code page, so
# non-ASCII text in UTF-8 or in one code page shows as other characters on
# machines of other languages.
[ -f "$pkg/setup.ini" ] || refuse "the package has no setup.ini: looked for $ini"
python3 - "$pkg/setup.ini" <<'PY' || refuse "$ini holds text that is not ASCII in an encoding setup.exe cannot tell (not UTF-16): save as UTF-16 with a byte-order mark"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if data.startswith(b"\xff\xfe") or all(0 < b < 0x80 for b in data) else 1)
PY

# The package check: the program's own rules, run under Wine in a prefix of
# its own, kept in the build folder. The same run judges every name the zip
# will store by setup's own name rules (one Wine process for all of them),
# and tells the application's file name for signing it.
export WINEPREFIX=$build/release-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=$build/release-home
mkdir -p "$HOME"
if [ ! -d "$WINEPREFIX" ]; then
  WINEARCH=win32 step wineboot -i </dev/null >/dev/null 2>&1
  step wineserver -w
fi
# A Wine server already running for the prefix (another release's, or one a
# caller keeps for many releases) is used and left running; one started here
# is ended here. Its services start with its first program: not the check,
# whose output they would hold.
if wineserver -p </dev/null >/dev/null 2>&1; then
  own_server=1
  step wine cmd /c exit </dev/null >/dev/null 2>&1
fi
check_status=0
step wine "$checker" --names "$(wine_path "$staging/names.bin")" --program-to "$(wine_path "$staging/program.txt")" \
  "$(wine_path "$pkg")" </dev/null >"$staging/check.txt" 2>/dev/null || check_status=$?
if [ $own_server -eq 1 ]; then
  wineserver -k 2>/dev/null || true
  own_server=0
fi
# The check sees the staging copy: its problems are said of the files the
# user gave, and a missing file says where it was looked for.
problems=$(tr -d '\r' <"$staging/check.txt" | python3 "$root/scripts/release_tree.py" explain "$ini" "$payload" "$built_from")
case $check_status in
  0) ;;
  1) refuse "the package is not usable:"$'\n'"$(sed 's/^/  /' <<<"$problems")" ;;
  *) refuse "the package check could not run (exit status $check_status): $problems" ;;
esac

# The product's identity stays from release to release: APPFolderName names
# the install folder and the Programs-list key, and a release with another
# one installs beside the earlier release as another product.
if [ -n "$earlier" ]; then
  tree same-product "$earlier" "$pkg/setup.ini" "$ini" >"$staging/earlier.txt" || refuse "$(cat "$staging/earlier.txt")"
  echo "release: $(cat "$staging/earlier.txt")" >&2
fi

if [ -n "$cert" ]; then
  # The certificate's own chain, and the system's authorities (OpenSSL's
  # SSL_CERT_FILE when set), to check each signature and time stamp just made.
  authorities=${SSL_CERT_FILE:-/etc/ssl/certs/ca-certificates.crt}
  openssl pkcs12 -in "$cert" -passin "file:$password_file" -nokeys -out "$staging/chain.pem" 2>"$staging/openssl.txt" \
    || refuse "cannot open the certificate $cert with the password in $password_file: $(tail -n 1 "$staging/openssl.txt")"
  [ -f "$authorities" ] && cat -- "$authorities" >>"$staging/chain.pem"
  # The check below trusts the certificate's own chain; Windows trusts only
  # its roots. One that leads to none of the system's authorities (a
  # self-signed one, a company's own authority) is said plainly, once.
  openssl pkcs12 -in "$cert" -passin "file:$password_file" -nokeys -clcerts -out "$staging/signer.pem" 2>/dev/null
  openssl pkcs12 -in "$cert" -passin "file:$password_file" -nokeys -cacerts -out "$staging/issuers.pem" 2>/dev/null
  issuers=()
  grep -q "BEGIN CERTIFICATE" "$staging/issuers.pem" && issuers=(-untrusted "$staging/issuers.pem")
  if [ ! -f "$authorities" ] || ! openssl verify -CAfile "$authorities" "${issuers[@]}" "$staging/signer.pem" \
       >/dev/null 2>&1; then
    echo "release: the certificate \"$(openssl x509 -in "$staging/signer.pem" -noout -subject -nameopt oneline 2>/dev/null | sed 's/^subject= *//')\" chains to no root the system trusts (self-signed or a private authority): the signatures will verify only where that certificate is trusted" >&2
  fi
  if [ $sign_payload -eq 1 ]; then
    program=$(cat "$staging/program.txt")
    signed_files+=("Application/$program" Application/mingwm10.dll Application/Zerbex.exe)
  fi
  stamp=()
  if [ -n "$timestamp" ]; then
    stamp=(-ts "$timestamp")
  else
    echo "release: the signatures carry no time stamp: they become invalid when the certificate expires (--timestamp URL)" >&2
  fi
  sign_file() {
    local file=$1
    step osslsigncode sign -pkcs12 "$cert" -readpass "$password_file" -h sha256 "${stamp[@]}" \
      -in "$pkg/$file" -out "$pkg/$file.signed" >"$staging/sign.txt" 2>&1 </dev/null \
      || { grep -q "timestamping failed" "$staging/sign.txt" \
             && refuse "the time-stamp server $timestamp did not time-stamp $file: $(grep -m1 -i 'fail' "$staging/sign.txt")"
           refuse "signing $file failed: $(tail -n 1 "$staging/sign.txt")"; }
    mv -- "$pkg/$file.signed" "$pkg/$file"
    osslsigncode verify -in "$pkg/$file" -CAfile "$staging/chain.pem" -TSA-CAfile "$staging/chain.pem" \
      >"$staging/verify.txt" 2>&1 \
      || refuse "the signature of $file does not verify: $(grep -m1 -i 'fail\|error' "$staging/verify.txt")"
    # A time stamp that does not verify leaves a signature that verifies
    # only while the certificate is valid.
    [ -z "$timestamp" ] || grep -q "^Timestamp Server Signature verification: ok" "$staging/verify.txt" \
      || refuse "the time stamp of $file does not verify: $(grep -m1 -i 'timestamp.*fail\|error' "$staging/verify.txt")"
  }
  # Every file but setup.exe first: the record lists the signed files.
  for file in "${signed_files[@]:1}"; do
    sign_file "$file"
  done
fi
# The record of the package, written into the built setup.exe before it is
# signed: every file beside it with its size and SHA-256, which setup.exe
# checks before it changes anything (scripts/package_record.py).
cp -- "$build/setup.exe" "$pkg/setup.exe"
python3 "$root/scripts/package_record.py" write "$pkg" 2>"$staging/record.txt" || refuse "$(cat "$staging/record.txt")"
[ -z "$cert" ] || sign_file setup.exe

# The zip is made from the checked folder itself and read back: its names
# and contents must be the folder's. It has a folder of its own: the release's
# name may be that of any file in the staging folder.
mkdir -- "$staging/release"
made=$staging/release/$name
mv -T -- "$pkg" "$made"
step tree zip "$made" "$name" "$made.zip" >"$staging/zip.txt" || refuse "$(cat "$staging/zip.txt")"
# The package manager's manifests describe the zip just made: its hash, the
# setup.exe inside it, the release that setup.ini names.
if [ -n "$download_url" ]; then
  mkdir -- "$staging/manifests"
  python3 "$root/scripts/winget_manifests.py" "$made/setup.ini" "$made.zip" "$name" "$download_url" \
    "$staging/manifests" >"$staging/manifests.txt" || refuse "$(cat "$staging/manifests.txt")"
else
  echo "release: no package-manager manifests: give --download-url URL, the address users will download the zip from" >&2
fi
# Published without a check that another program could overtake: each name
# is made new (mkdir, ln), and a name someone made meanwhile is refused,
# never written over or into.
publishing=1
zip_temp=$(mktemp -- "$(dirname -- "$out")/.$name.zip.XXXXXX")   # on the zip's own file system
cp -- "$made.zip" "$zip_temp"
# mktemp makes its file for its owner alone; the zip is published as the
# folder beside it is, by the umask, so that a web server can read it.
chmod -- "$(printf '%o' $((0666 & ~$(umask))))" "$zip_temp"
if ! ln -- "$zip_temp" "$out.zip" 2>"$staging/ln.txt"; then
  [ -e "$out.zip" ] && refuse "$out.zip was made meanwhile by someone else"
  # A file system without hard links: a move that never replaces, then seen done.
  mv -n -T -- "$zip_temp" "$out.zip"
  [ ! -e "$zip_temp" ] || refuse "$out.zip was made meanwhile by someone else"
fi
published_names+=("$out.zip")
rm -f -- "$zip_temp"
zip_temp=""
publish_folder "$made" "$out"
[ -z "$download_url" ] || publish_folder "$staging/manifests" "$out.manifests"
published=1
signed="setup.exe and the language libraries"
[ $sign_payload -eq 1 ] && signed="$signed, the application, mingwm10.dll and Zerbex.exe"
echo "release: $out and $out.zip ($([ -n "$cert" ] && echo "$signed signed${timestamp:+ and time-stamped}" || echo unsigned))"
[ -z "$download_url" ] || echo "release: the package manager's manifests of $(cat "$staging/manifests.txt") in $out.manifests"
