#!/usr/bin/env bash
# The release command on the built package: signed with a throwaway
# self-signed certificate made here, every signed file verifies, the rest is
# the package unchanged; broken packages are refused with their message and
# nothing is written. Leaves the signed release in RELEASE_DIR for the
# scenario that installs and uninstalls it.
# usage: release_test.sh SOURCE_DIR BUILD_DIR RELEASE_DIR
set -uo pipefail
src=$1 build=$2 release=$3
release_cmd=$src/scripts/release.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/release-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
signed=(setup.exe setupENU.dll setupCHT.dll setupCHS.dll setupJPN.dll setupDEU.dll setupKOR.dll setupFRA.dll)

# A code-signing certificate that lives as long as this test.
printf 'pass word\n' >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Release test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout "file:$work/password.txt"

# ---- the built package, signed
rm -rf "$release" "$release.zip"
mkdir -p "$(dirname "$release")"
if ! "$release_cmd" --no-build --out "$release" --cert "$work/cert.p12" --password-file "$work/password.txt" \
     >"$work/out.txt" 2>&1; then
  cat "$work/out.txt" >&2
  fail "the built package was not released"
fi
for file in "${signed[@]}"; do
  if osslsigncode verify -in "$release/$file" -CAfile "$work/cert.pem" >"$work/verify.txt" 2>&1; then
    echo "verified: $file"
  else
    fail "$file: osslsigncode verify: $(tail -n 3 "$work/verify.txt")"
  fi
  # The signature is the certificate made here, and the file is the built one plus it.
  grep -q "Release test signer" "$work/verify.txt" || fail "$file is not signed by the test certificate"
  osslsigncode remove-signature -in "$release/$file" -out "$work/unsigned" >/dev/null 2>&1
  cmp -s "$work/unsigned" "$build/package/$file" || fail "$file is not the built file once its signature is removed"
  rm -f "$work/unsigned"
done
# What is not signed is shipped as built; nothing is added or left out.
(cd "$build/package" && find . -type f | sort) >"$work/package.list"
(cd "$release" && find . -type f | sort) >"$work/release.list"
cmp -s "$work/package.list" "$work/release.list" || fail "the release holds other files than the package: $(diff "$work/package.list" "$work/release.list" | head -5)"
while read -r file; do
  case " ${signed[*]} " in *" ${file#./} "*) continue ;; esac
  cmp -s "$build/package/$file" "$release/$file" || fail "$file changed"
done <"$work/package.list"
# The zip holds the release folder.
python3 - "$release.zip" "$work/release.list" "$(basename "$release")" <<'PY' || fail "the zip does not hold the release folder"
import sys, zipfile
names = sorted("./" + n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist()
               if n.startswith(sys.argv[3] + "/") and not n.endswith("/"))
sys.exit(0 if names == open(sys.argv[2]).read().split() else 1)
PY
# The check that passed can fail: the built setup.exe carries no signature.
osslsigncode verify -in "$build/package/setup.exe" -CAfile "$work/cert.pem" >/dev/null 2>&1 \
  && fail "osslsigncode verify passed an unsigned file"

# ---- broken packages: each refused with its message, nothing written
payload=$work/payload
cp -r "$build/package/Application" "$payload"
utf16() { iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; }; }
ini_with() {   # the sample setup.ini with one key's value changed, taken literally
  KEY=$1 VALUE=$2 awk 'index($0, ENVIRON["KEY"] "=") == 1 { print ENVIRON["KEY"] "=" ENVIRON["VALUE"]; next } { print }' \
    "$src/payload/setup.ini"
}
grep -q '^AppName=' "$src/payload/setup.ini" && grep -q '^APPFolderName=' "$src/payload/setup.ini" \
  || fail "the sample setup.ini has no AppName or APPFolderName line"

run_case() {   # name, expected text, then the release command's options
  local name=$1 expected=$2
  shift 2
  local out=$work/out-$name
  if "$release_cmd" --no-build --out "$out" "$@" >"$work/case.txt" 2>&1; then
    fail "$name: released, expected a refusal naming \"$expected\""
  else
    grep -qF -- "$expected" "$work/case.txt" || fail "$name: the message does not name \"$expected\": $(cat "$work/case.txt")"
    echo "refused: $name: $(head -n 1 "$work/case.txt")"
  fi
  [ -e "$out" ] && fail "$name: the release folder was written"
  [ -e "$out.zip" ] && fail "$name: the zip was written"
  ls -d "$build"/release-staging.* >/dev/null 2>&1 && fail "$name: a staging folder was left in $build"
  return 0
}

ini_with AppName Strandvue >"$work/plain.ini"
rm "$payload/Zerbex.exe"
run_case missing-service-tool "Zerbex.exe" --payload "$payload" --ini "$work/plain.ini"
cp "$build/package/Application/Zerbex.exe" "$payload/"
mv "$payload/Translations/Tolvane_fr.qm" "$work/"
run_case missing-translation "Tolvane_fr.qm" --payload "$payload" --ini "$work/plain.ini"
mv "$work/Tolvane_fr.qm" "$payload/Translations/"
case_number=0
for value in '..' 'QRT50X\..\..' 'C:' '' 'con'; do
  case_number=$((case_number + 1))
  ini_with APPFolderName "$value" >"$work/unsafe.ini"
  run_case "unsafe-folder-name-$case_number" "APPFolderName" --payload "$payload" --ini "$work/unsafe.ini"
done
# Names setup.exe refuses on some Windows: too long for the layout's paths
# in "C:\Program Files (x86)" (204 characters; 224 fails in "C:\Program
# Files" too), and devices.
for value in "$(printf 'L%.0s' $(seq 204))" "$(printf 'L%.0s' $(seq 224))" 'CONIN$' 'clock$.log'; do
  case_number=$((case_number + 1))
  ini_with APPFolderName "$value" >"$work/unsafe.ini"
  run_case "unsafe-folder-name-$case_number" "APPFolderName" --payload "$payload" --ini "$work/unsafe.ini"
done
ini_with APPFolderName 'COM¹' | utf16 >"$work/unsafe.ini"
run_case "unsafe-folder-name-superscript" "APPFolderName" --payload "$payload" --ini "$work/unsafe.ini"
# The longest name that fits everywhere is accepted.
ini_with APPFolderName "$(printf 'L%.0s' $(seq 203))" >"$work/longest.ini"
"$release_cmd" --no-build --out "$work/longest" --payload "$payload" --ini "$work/longest.ini" >"$work/case.txt" 2>&1 \
  || fail "a 203-character APPFolderName was refused: $(cat "$work/case.txt")"
ini_with APPFileName '..\DORiveZavuv.exe' >"$work/unsafe.ini"
run_case unsafe-program-name "APPFileName" --payload "$payload" --ini "$work/unsafe.ini"
ini_with AppName 'Strandvü' >"$work/utf8.ini"
run_case utf8-ini "save as UTF-16 with a byte-order mark" --payload "$payload" --ini "$work/utf8.ini"
ini_with AppName 'Strandvü' | iconv -f UTF-8 -t CP1252 >"$work/ansi.ini"
run_case ansi-ini "save as UTF-16 with a byte-order mark" --payload "$payload" --ini "$work/ansi.ini"
run_case wrong-password "password" --payload "$payload" --ini "$work/plain.ini" \
  --cert "$work/cert.p12" --password-file "$work/key.pem"
run_case 'name\..\..' "not a plain name" --payload "$payload" --ini "$work/plain.ini"
run_case 'name:stream' "not a plain name" --payload "$payload" --ini "$work/plain.ini"
mkdir "$work/existing"
"$release_cmd" --no-build --out "$work/existing" --payload "$payload" --ini "$work/plain.ini" >"$work/case.txt" 2>&1 \
  && fail "an existing release folder was released into"
grep -q "exists already" "$work/case.txt" || fail "existing folder: $(cat "$work/case.txt")"
[ -z "$(ls -A "$work/existing")" ] && [ ! -e "$work/existing.zip" ] || fail "an existing release folder was written into"

# ---- the same text in UTF-16 with its byte-order mark is accepted, from a vendor's payload
ini_with AppName 'Strandvü' | utf16 >"$work/utf16.ini"
if "$release_cmd" --no-build --out "$work/vendor" --payload "$payload" --ini "$work/utf16.ini" >"$work/case.txt" 2>&1; then
  cmp -s "$work/utf16.ini" "$work/vendor/setup.ini" || fail "the vendor's setup.ini was not shipped as given"
  cmp -s "$build/setup.exe" "$work/vendor/setup.exe" || fail "the vendor's release does not ship the built setup.exe"
  cmp -s "$payload/Zerbex.exe" "$work/vendor/Application/Zerbex.exe" || fail "the vendor's payload was not shipped"
else
  fail "a UTF-16 setup.ini with a byte-order mark was refused: $(cat "$work/case.txt")"
fi

[ $failures -eq 0 ] && echo "release: all checks passed"
exit $((failures > 0))
