#!/usr/bin/env bash
# The release command on the built package: signed with a throwaway
# self-signed certificate made here and time-stamped by a time-stamp server
# run here, every signed file verifies, the rest is the package unchanged,
# and the zip extracted is the release folder byte for byte; broken packages
# are refused with their message and nothing is written, as are releases
# whose time stamp cannot be had; an interrupted release leaves nothing.
# Leaves the signed release in RELEASE_DIR for the scenario that installs and
# uninstalls it.
# usage: release_test.sh SOURCE_DIR BUILD_DIR RELEASE_DIR
set -uo pipefail
src=$1 build=$2 release=$3
release_cmd=$src/scripts/release.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/release-test.XXXXXX")
tsa_pid="" kept_server=0
release_wine() {   # a command in the release command's Wine prefix
  WINEPREFIX=$build/release-prefix HOME=$build/release-home WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" "$@"
}
trap '[ -n "$tsa_pid" ] && kill "$tsa_pid"; [ $kept_server -eq 1 ] && release_wine wineserver -k; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
signed=(setup.exe setupENU.dll setupCHT.dll setupCHS.dll setupJPN.dll setupDEU.dll setupKOR.dll setupFRA.dll
        Application/DORiveZavuv.exe Application/mingwm10.dll Application/Zerbex.exe)
# The zip, extracted by another program than the one that wrote it, is the
# folder: the same names and bytes, nothing more.
zip_is_folder() {   # zip, folder
  local into=$work/unzipped
  rm -rf "$into" && mkdir "$into"
  LC_ALL=C.UTF-8 unzip -q "$1" -d "$into" || { fail "$1: unzip failed"; return; }
  diff -r --no-dereference "$into/$(basename "$2")" "$2" >"$work/diff.txt" 2>&1 \
    || fail "$1 extracted is not $2: $(head -n 5 "$work/diff.txt")"
  [ "$(ls -A "$into")" = "$(basename "$2")" ] || fail "$1 holds more than its top folder: $(ls -A "$into")"
}

# The package manager's manifests written beside a release: each names its
# schema in its first line and passes it (the published JSON schemas), the
# hash is the zip's, the nested setup.exe is in the zip, and the version and
# the Programs-list entry are setup.ini's.
schemas=$src/tests/release/winget-schemas/1.10.0
check_manifests() {   # release folder, download URL
  local out=$1 url=$2
  [ -d "$out.manifests" ] || { fail "$out: no manifests beside the zip"; return; }
  unzip -Z1 "$out.zip" >"$work/zip-names.txt"
  python3 - "$out.manifests" "$out.zip" "$out/setup.ini" "$schemas" "$url" "$work/zip-names.txt" \
    >"$work/manifests-check.txt" 2>&1 <<'PY' || fail "$out.manifests: $(cat "$work/manifests-check.txt")"
import configparser, hashlib, json, os, sys
import jsonschema, yaml
folder, zip_path, ini_path, schemas, url, names_path = sys.argv[1:]
data = open(ini_path, "rb").read()
ini = configparser.ConfigParser(strict=False, interpolation=None)
ini.read_string(data[2:].decode("utf-16-le") if data.startswith(b"\xff\xfe") else data.decode("ascii"))
startup, custom = ini["Startup"], ini["Customized_Setting"]
problems, manifests = [], {}
for name in sorted(os.listdir(folder)):
    text = open(os.path.join(folder, name), encoding="utf-8").read()
    manifest = yaml.safe_load(text)
    kind = manifest.get("ManifestType")
    first = text.split("\n", 1)[0]
    if first != "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.1.10.0.schema.json" % kind:
        problems.append("%s: first line %r" % (name, first))
    schema = json.load(open(os.path.join(schemas, "manifest.%s.1.10.0.json" % kind)))
    problems += ["%s: %s" % (name, e.message) for e in jsonschema.Draft7Validator(schema).iter_errors(manifest)]
    manifests[kind] = manifest
if sorted(manifests) != ["defaultLocale", "installer", "version"]:
    problems.append("the set is %s" % sorted(manifests))
else:
    installer, locale = manifests["installer"], manifests["defaultLocale"]
    entry = installer["AppsAndFeaturesEntries"][0]
    got = installer["Installers"][0]
    expected = {
        "version": (startup["Version"], {m["PackageVersion"] for m in manifests.values()}.pop(),
                    len({m["PackageVersion"] for m in manifests.values()})),
        "hash": (hashlib.sha256(open(zip_path, "rb").read()).hexdigest().upper(), got["InstallerSha256"].upper()),
        "url": (url, got["InstallerUrl"]),
        "entry": ((startup["AppName"], startup["CompanyName"], startup["Version"], custom["APPFolderName"]),
                  (entry["DisplayName"], entry["Publisher"], entry["DisplayVersion"], entry["ProductCode"])),
        "locale": ((startup["AppName"], startup["CompanyName"]), (locale["PackageName"], locale["Publisher"])),
        "switches": (("s", '"log=<LOGPATH>"', "machine", "install"),
                     (installer["InstallerSwitches"]["Silent"], installer["InstallerSwitches"]["Log"],
                      installer["Scope"], installer["UpgradeBehavior"])),
        "codes": ({1603, 1618, 1622, 1639, 3010}, {c["InstallerReturnCode"] for c in installer["ExpectedReturnCodes"]}),
    }
    for what, pair in expected.items():
        if what == "version":
            if pair[0] != pair[1] or pair[2] != 1:
                problems.append("version: setup.ini says %r, the manifests %r" % (pair[0], pair[1]))
        elif pair[0] != pair[1]:
            problems.append("%s: expected %r, found %r" % (what, pair[0], pair[1]))
    nested = [f["RelativeFilePath"].replace("\\", "/") for f in installer["NestedInstallerFiles"]]
    zip_names = open(names_path, encoding="utf-8").read().splitlines()
    if not nested or not nested[0].endswith("/setup.exe") or nested[0] not in zip_names:
        problems.append("the nested installer %s is not in the zip" % nested)
print("; ".join(problems) if problems else "manifests: valid")
sys.exit(1 if problems else 0)
PY
  echo "$(cat "$work/manifests-check.txt"): $out.manifests"
}

# A code-signing certificate that lives as long as this test.
printf 'pass word\n' >"$work/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Release test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout "file:$work/password.txt"

# A code-signing certificate from an authority of its own, which the vendor
# release below trusts through SSL_CERT_FILE as the system's authorities.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Release test authority" \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=Release test vendor" -keyout "$work/vendor.key" \
  -out "$work/vendor.csr" 2>/dev/null
printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >"$work/vendor.ext"
openssl x509 -req -in "$work/vendor.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -extfile "$work/vendor.ext" -out "$work/vendor.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/vendor.key" -in "$work/vendor.pem" -certfile "$work/ca.pem" \
  -out "$work/vendor.p12" -passout "file:$work/password.txt"
cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" >"$work/vendor-authorities.pem"

# A time-stamp server of its own, whose certificate the release command
# trusts through OpenSSL's SSL_CERT_FILE, as it would trust a public one
# through the system's authorities.
mkdir "$work/tsa"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Release test time stamps" \
  -addext "extendedKeyUsage=critical,timeStamping" -keyout "$work/tsa/tsa.key" -out "$work/tsa/tsa.pem" 2>/dev/null
cat /etc/ssl/certs/ca-certificates.crt "$work/tsa/tsa.pem" >"$work/authorities.pem"
mkfifo "$work/tsa.events"
python3 "$src/tests/release/time_stamp_server.py" "$work/tsa" >"$work/tsa.events" &
tsa_pid=$!
exec 3<"$work/tsa.events"
read -r -t 60 port <&3 || { echo "FAIL: the time-stamp server did not start" >&2; exit 1; }
time_stamps=http://127.0.0.1:$port/

# ---- the built package, its own programs too, signed and time-stamped
rm -rf "$release" "$release.zip" "$release.manifests"
mkdir -p "$(dirname "$release")"
if ! SSL_CERT_FILE=$work/authorities.pem "$release_cmd" --no-build --out "$release" --cert "$work/cert.p12" \
     --password-file "$work/password.txt" --sign-payload --timestamp "$time_stamps" \
     --download-url "https://downloads.example.com/strandvue/signed.zip" >"$work/out.txt" 2>&1; then
  cat "$work/out.txt" >&2
  fail "the built package was not released"
fi
check_manifests "$release" "https://downloads.example.com/strandvue/signed.zip"
# A self-signed certificate verifies only where it is trusted: said once, not a failure.
[ "$(grep -c "chains to no root the system trusts" "$work/out.txt")" = 1 ] \
  || fail "the self-signed certificate was not said once to chain to no trusted root: $(cat "$work/out.txt")"
# The record setup.exe carries lists every file released beside it, as
# released (signed), with its size and SHA-256, and nothing else.
python3 "$src/scripts/package_record.py" check "$release" 2>"$work/record.txt" \
  || fail "the released setup.exe's record is not the release: $(cat "$work/record.txt")"
# The record check can fail: a released file with one byte changed.
rm -rf "$work/changed" && cp -r "$release" "$work/changed"
printf 'x' | dd of="$work/changed/Application/Translations/Tolvane_de.qm" bs=1 seek=0 conv=notrunc 2>/dev/null
python3 "$src/scripts/package_record.py" check "$work/changed" 2>/dev/null \
  && fail "the record check passed a changed translation"
# The released setup.exe is the built one with that record, and its signature.
rm -rf "$work/recorded" && cp -r "$release" "$work/recorded" && rm -f "$work/recorded/setup.exe"
cp "$build/setup.exe" "$work/recorded/setup.exe"
python3 "$src/scripts/package_record.py" write "$work/recorded" || fail "the record could not be written again"
for file in "${signed[@]}"; do
  built=$build/package/$file
  [ "$file" = setup.exe ] && built=$work/recorded/setup.exe
  if osslsigncode verify -in "$release/$file" -CAfile "$work/cert.pem" -TSA-CAfile "$work/tsa/tsa.pem" \
     >"$work/verify.txt" 2>&1; then
    echo "verified: $file"
  else
    fail "$file: osslsigncode verify: $(tail -n 3 "$work/verify.txt")"
  fi
  # The signature outlives the certificate: time-stamped here, and the stamp verifies.
  grep -q "Issuer: /CN=Release test time stamps" "$work/verify.txt" \
    && grep -q "^Timestamp Server Signature verification: ok" "$work/verify.txt" \
    || fail "$file carries no time stamp of the test server: $(grep -i -m2 timestamp "$work/verify.txt")"
  # The signature is the certificate made here, and the file is the built one plus it.
  grep -q "Release test signer" "$work/verify.txt" || fail "$file is not signed by the test certificate"
  osslsigncode remove-signature -in "$release/$file" -out "$work/unsigned" >/dev/null 2>&1
  cmp -s "$work/unsigned" "$built" || fail "$file is not the built file once its signature is removed"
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
zip_is_folder "$release.zip" "$release"
# The check that passed can fail: the built setup.exe carries no signature.
osslsigncode verify -in "$build/package/setup.exe" -CAfile "$work/cert.pem" >/dev/null 2>&1 \
  && fail "osslsigncode verify passed an unsigned file"

# One Wine server for all the releases below, which then start only the
# package check each: the release command leaves running a server that it
# did not start.
release_wine wineserver -p && kept_server=1
release_wine wine cmd /c exit </dev/null >/dev/null 2>&1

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

nothing_written() {   # case name, release folder
  [ -e "$2" ] && fail "$1: the release folder was written"
  [ -e "$2.zip" ] && fail "$1: the zip was written"
  ls -d "$build"/release-staging.* >/dev/null 2>&1 && fail "$1: a staging folder was left in $build"
  return 0
}

run_case() {   # name, expected text, then the release command's options; the folder is out-NAME or $release_name
  local name=$1 expected=$2
  shift 2
  local out=$work/${release_name:-out-$name}
  if "$release_cmd" --no-build --out "$out" "$@" >"$work/case.txt" 2>&1 </dev/null; then
    fail "$name: released, expected a refusal naming \"$expected\""
  else
    grep -qF -- "$expected" "$work/case.txt" || fail "$name: the message does not name \"$expected\": $(cat "$work/case.txt")"
    echo "refused: $name: $(grep -m1 -v " \.\.\.$" "$work/case.txt")"
  fi
  nothing_written "$name" "$out"
}

ini_with AppName Strandvue >"$work/plain.ini"
rm "$payload/Zerbex.exe"
# A missing file is named with where it was looked for and how to mend it.
run_case missing-service-tool "missing required file Zerbex.exe (for Windows NT 6.x): looked for $payload/Zerbex.exe; put the file there" \
  --payload "$payload" --ini "$work/plain.ini"
cp "$build/package/Application/Zerbex.exe" "$payload/"
mv "$payload/Translations/Tolvane_fr.qm" "$work/"
run_case missing-translation "looked for $payload/Translations/Tolvane_fr.qm" --payload "$payload" --ini "$work/plain.ini"
mv "$work/Tolvane_fr.qm" "$payload/Translations/"
# Every problem in one run: two missing files, a mistyped key and a refused
# value are all named by the first refusal.
rm "$payload/Zerbex.exe"
mv "$payload/Translations/Tolvane_fr.qm" "$work/"
ini_with APPFileName 'Tidewell: Notes.exe' | sed 's/^LaunchAPInSilentMode=/LaunchAppInSilentMode=/' >"$work/many.ini"
run_case every-problem-at-once "Zerbex.exe" --payload "$payload" --ini "$work/many.ini"
for expected in "Tolvane_fr.qm" "did you mean LaunchAPInSilentMode?" "(':' at character 9)" \
                "$work/many.ini: the key LaunchAppInSilentMode" "$work/many.ini: APPFileName"; do
  grep -qF -- "$expected" "$work/case.txt" || fail "every-problem-at-once: \"$expected\" is not named: $(cat "$work/case.txt")"
done
# The file is named as the user gave it, never as the staging copy's name.
grep -q "^ *setup\.ini:" "$work/case.txt" && fail "every-problem-at-once: a refusal names a bare setup.ini: $(cat "$work/case.txt")"
cp "$build/package/Application/Zerbex.exe" "$payload/"
mv "$work/Tolvane_fr.qm" "$payload/Translations/"
# A mistyped section or key, or a missing name of the product, would ship the
# sample's values: each is refused with the name setup.exe reads.
sed 's/^\[Startup\]/[Setup]/' "$src/payload/setup.ini" >"$work/section.ini"
run_case mistyped-section "did you mean [Startup]?" --payload "$payload" --ini "$work/section.ini"
grep -qF "[Startup] has no AppName" "$work/case.txt" || fail "mistyped-section: the missing AppName is not named"
sed 's/^APPFolderName=/AppFolder=/' "$src/payload/setup.ini" >"$work/key.ini"
run_case mistyped-key "did you mean APPFolderName?" --payload "$payload" --ini "$work/key.ini"
grep -qF "[Customized_Setting] has no APPFolderName" "$work/case.txt" || fail "mistyped-key: the missing APPFolderName is not named"
ini_with Version '' >"$work/version.ini"
run_case empty-version "Version is empty" --payload "$payload" --ini "$work/version.ini"
# A name from the package reaches the terminal as text, never as a command
# to it: an escape in a key's name is shown as its picture.
sed 's/^AppName=/App\x1b[2JName=/' "$src/payload/setup.ini" >"$work/escape.ini"
run_case escape-in-key "the key App␛[2JName" --payload "$payload" --ini "$work/escape.ini"
grep -q $'\x1b' "$work/case.txt" && fail "escape-in-key: the escape character reached the terminal"
# Each refused value says why: the limit, or the character and where it is.
ini_with APPFolderName "$(printf 'L%.0s' $(seq 204))" >"$work/unsafe.ini"
run_case folder-name-limit "at most 203 fit" --payload "$payload" --ini "$work/unsafe.ini"
ini_with APPFolderName 'Tidewell: Notes' >"$work/unsafe.ini"
run_case folder-name-colon "(':' at character 9)" --payload "$payload" --ini "$work/unsafe.ini"
ini_with APPFolderName '~up0badc0de' >"$work/unsafe.ini"
run_case folder-name-tagged "setup's own folders beside the install folder" --payload "$payload" --ini "$work/unsafe.ini"
ini_with APPFileName 'Images' >"$work/unsafe.ini"
run_case program-name-layout "one of the installation's own items" --payload "$payload" --ini "$work/unsafe.ini"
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
# The longest name that fits everywhere is accepted. The zip is published
# as the folder is, by the umask: a web server running as another user can
# read it.
ini_with APPFolderName "$(printf 'L%.0s' $(seq 203))" >"$work/longest.ini"
(umask 022 && "$release_cmd" --no-build --out "$work/longest" --payload "$payload" --ini "$work/longest.ini") \
  >"$work/case.txt" 2>&1 || fail "a 203-character APPFolderName was refused: $(cat "$work/case.txt")"
[ "$(stat -c %a "$work/longest.zip")" = 644 ] && [ "$(stat -c %a "$work/longest/setup.ini")" = 644 ] \
  || fail "with umask 022 the zip has mode $(stat -c %a "$work/longest.zip"), the release's files $(stat -c %a "$work/longest/setup.ini")"
# Without a download address no manifest is written, and the command says why once.
[ "$(grep -c "no package-manager manifests: give --download-url" "$work/case.txt")" = 1 ] \
  || fail "a release without --download-url does not say once why it writes no manifests: $(cat "$work/case.txt")"
[ -e "$work/longest.manifests" ] && fail "manifests were written without --download-url"
# A vendor's long name is shortened in the package identifier, and said so.
ini_with CompanyName 'Oakmere Software International Holdings' >"$work/company.ini"
"$release_cmd" --no-build --out "$work/company" --payload "$payload" --ini "$work/company.ini" \
  --download-url https://downloads.example.com/oakmere.zip >"$work/case.txt" 2>&1 \
  || fail "a long CompanyName was refused: $(cat "$work/case.txt")"
grep -qF '"OakmereSoftwareInternationalHoldings" is shortened to "OakmereSoftwareInternationalHold"' "$work/case.txt" \
  || fail "the shortened package identifier is not said: $(cat "$work/case.txt")"
[ -e "$work/company.manifests/OakmereSoftwareInternationalHold.Strandvue.yaml" ] \
  || fail "no manifests under the shortened identifier: $(ls "$work/company.manifests")"
# --help is an answer, not a mistake.
"$release_cmd" --help >"$work/help.txt" 2>&1 || fail "--help exits with $?"
grep -q "^usage: scripts/release.sh --out DIR" "$work/help.txt" || fail "--help prints no usage: $(cat "$work/help.txt")"
ini_with APPFileName '..\DORiveZavuv.exe' >"$work/unsafe.ini"
run_case unsafe-program-name "APPFileName" --payload "$payload" --ini "$work/unsafe.ini"
ini_with AppName 'Strandvü' >"$work/utf8.ini"
run_case utf8-ini "save as UTF-16 with a byte-order mark" --payload "$payload" --ini "$work/utf8.ini"
ini_with AppName 'Strandvü' | iconv -f UTF-8 -t CP1252 >"$work/ansi.ini"
run_case ansi-ini "save as UTF-16 with a byte-order mark" --payload "$payload" --ini "$work/ansi.ini"
run_case wrong-password "password" --payload "$payload" --ini "$work/plain.ini" \
  --cert "$work/cert.p12" --password-file "$work/key.pem"
run_case download-url-ftp "--download-url takes the http:// or https:// address" --payload "$payload" \
  --ini "$work/plain.ini" --download-url ftp://downloads.example.com/x.zip
ini_with Version '1.0/beta' >"$work/version.ini"
release_name=bad-version run_case manifest-version "is no version the package manager accepts" --payload "$payload" \
  --ini "$work/version.ini" --download-url https://downloads.example.com/x.zip
[ -e "$work/bad-version.manifests" ] && fail "manifest-version: the manifests were written"
run_case 'name\..\..' "not a plain name" --payload "$payload" --ini "$work/plain.ini"
run_case 'name:stream' "not a plain name" --payload "$payload" --ini "$work/plain.ini"
mkdir "$work/existing"
"$release_cmd" --no-build --out "$work/existing" --payload "$payload" --ini "$work/plain.ini" >"$work/case.txt" 2>&1 \
  && fail "an existing release folder was released into"
grep -q "exists already" "$work/case.txt" || fail "existing folder: $(cat "$work/case.txt")"
[ -z "$(ls -A "$work/existing")" ] && [ ! -e "$work/existing.zip" ] || fail "an existing release folder was written into"

# ---- payloads the zip or Windows would not ship as checked: a copy of the
# good payload with one fault each
break_payload() {   # case: $work/broken-payload is the good payload with the case's fault
  local p=$work/broken-payload
  rm -rf "$p" && cp -R "$payload" "$p"
  case $1 in
    file-link) ln -s Zerbex.exe "$p/readme.txt" ;;
    folder-link) ln -s Translations "$p/Languages" ;;
    link-outside) ln -s ../../cert.p12 "$p/Images/signer.bmp" ;;
    link-to-root) ln -s / "$p/disk" ;;
    named-pipe) mkfifo "$p/pipe" ;;
    'a\b') echo x >"$p/a\b" ;;
    'a\..\x.exe') echo x >"$p/a\..\x.exe" ;;
    'x:y') echo x >"$p/x:y" ;;
    trailing-dot) echo x >"$p/readme." ;;
    trailing-blank) mkdir "$p/Docs " ;;
    device-name) echo x >"$p/Images/con.bmp" ;;
    superscript-device) echo x >"$p/COM$(printf '\xc2\xb9').log" ;;
    control-character) echo x >"$p/read$(printf '\t')me.txt" ;;
    not-utf8) echo x >"$p/Lis$(printf '\xf6')mich.txt" ;;   # Latin-1, as an old archive may give it
    case-twins) cp "$p/Zerbex.exe" "$p/zerbex.exe" ;;
    folder-case-twins) mkdir "$p/images" && echo x >"$p/images/a.bmp" ;;
  esac
}
while IFS='|' read -r name expected; do
  break_payload "$name"
  release_name=broken run_case "$name" "$expected" --payload "$work/broken-payload" --ini "$work/plain.ini"
done <<'CASES'
file-link|readme.txt is a symbolic link (to Zerbex.exe)
folder-link|Languages is a symbolic link (to Translations)
link-outside|Images/signer.bmp is a symbolic link (to ../../cert.p12)
link-to-root|disk is a symbolic link (to /)
named-pipe|pipe is a named pipe
a\b|Application/a\b" holds one of \ / :
a\..\x.exe|Application/a\..\x.exe" holds one of \ / :
x:y|Application/x:y" holds one of \ / :
trailing-dot|Application/readme." ends in a dot or blank
trailing-blank|Application/Docs " ends in a dot or blank
device-name|Application/Images/con.bmp" is a device name
superscript-device|Application/COM¹.log" is a device name
control-character|Application/read␉me.txt" holds a control character
not-utf8|mich.txt" is not UTF-8
case-twins|"broken/Application/zerbex.exe" and "broken/Application/Zerbex.exe" differ only in letter case
folder-case-twins|"broken/Application/images" and "broken/Application/Images" differ only in letter case
CASES
# A device file needs the right to make one.
if mknod "$work/device-probe" c 1 3 2>/dev/null; then
  rm "$work/device-probe"
  break_payload none && mknod "$work/broken-payload/null" c 1 3
  run_case device-file "null is a device file" --payload "$work/broken-payload" --ini "$work/plain.ini"
else
  echo "not tested: a device file in the payload (no right to make one here)"
fi
# The release folder's name: an option to the tools, or a device on Windows.
release_name=-x run_case release-folder-dash "begins with -" --payload "$payload" --ini "$work/plain.ini"
release_name=con run_case release-folder-device '"con" is a device name' --payload "$payload" --ini "$work/plain.ini"

# ---- time stamps: none to be had, or one that does not verify, and the
# release is refused; no time stamp without a signature. The language
# libraries are signed first (setup.exe last, once it carries the record of
# the signed files): the first of them is named.
run_case unreachable-time-stamps "did not time-stamp setupENU.dll" --payload "$payload" --ini "$work/plain.ini" \
  --cert "$work/cert.p12" --password-file "$work/password.txt" --timestamp http://127.0.0.1:9/
run_case untrusted-time-stamps "the time stamp of setupENU.dll does not verify" --payload "$payload" \
  --ini "$work/plain.ini" --cert "$work/cert.p12" --password-file "$work/password.txt" --timestamp "$time_stamps"
run_case time-stamp-unsigned "need --cert" --payload "$payload" --ini "$work/plain.ini" --timestamp "$time_stamps"
run_case time-stamp-not-a-url "not \"-t\"" --payload "$payload" --ini "$work/plain.ini" \
  --cert "$work/cert.p12" --password-file "$work/password.txt" --timestamp -t

# ---- a release ended by a signal while it waits for a time stamp: the
# signature step ends with it and nothing is left; one killed outright
# leaves its staging folder to the next release, which removes it
break_payload named-pipe   # refused after the staging folder is made
for signal in TERM INT KILL; do
  out=$work/interrupted-$signal
  set -m   # its own process group, as a command started from a terminal
  SSL_CERT_FILE=$work/authorities.pem "$release_cmd" --no-build --out "$out" --payload "$payload" \
    --ini "$work/plain.ini" --cert "$work/cert.p12" --password-file "$work/password.txt" \
    --timestamp "${time_stamps}hold" >"$work/case.txt" 2>&1 </dev/null &
  pid=$!
  set +m
  if ! read -r -t 300 event <&3 || [ "$event" != held ]; then
    fail "interrupted by $signal: the release never asked for a time stamp: $(cat "$work/case.txt")"
    kill -KILL -- "-$pid"
    wait "$pid"
    continue
  fi
  case $signal in
    TERM) kill -TERM "$pid" ;;   # kill PID, as a user or a service manager does
    *) kill -"$signal" -- "-$pid" ;;   # Ctrl+C, or a runner's time-out: the whole process group
  esac
  if ! timeout 60 tail -s 0.2 --pid="$pid" -f /dev/null; then
    fail "interrupted by $signal: the release goes on"
    kill -KILL -- "-$pid"
  fi
  status=0
  wait "$pid" || status=$?
  expected_status=$((128 + $(kill -l "$signal")))
  [ $status -eq $expected_status ] || fail "interrupted by $signal: exit status $status, not $expected_status"
  read -r -t 60 event <&3 && [ "$event" = closed ] || fail "interrupted by $signal: the signature step goes on"
  echo "interrupted by $signal: exit status $status"
  if [ $signal = KILL ]; then
    ls -d "$build/release-staging.$pid".* >/dev/null 2>&1 || fail "killed: no staging folder of the release was found"
    [ -e "$out" ] || [ -e "$out.zip" ] && fail "killed: the release was written"
    run_case after-kill "the payload: pipe is a named pipe" --payload "$work/broken-payload" --ini "$work/plain.ini"
  else
    nothing_written "interrupted by $signal" "$out"
  fi
done

# ---- a setup.ini or payload file that is not a file of its own: a link
# would ship what it names (a key beside it), a second name what another
# folder changes; and a whole package given as the payload
ln -s plain.ini "$work/linked.ini"
run_case ini-link "linked.ini is a symbolic link (to plain.ini)" --payload "$payload" --ini "$work/linked.ini"
mkdir "$work/folder.ini"
run_case ini-folder "folder.ini is a folder" --payload "$payload" --ini "$work/folder.ini"
mkfifo "$work/pipe.ini"
run_case ini-pipe "pipe.ini is a named pipe" --payload "$payload" --ini "$work/pipe.ini"
cp "$work/plain.ini" "$work/twice.ini" && ln "$work/twice.ini" "$work/twice-elsewhere.ini"
run_case ini-hard-link "twice.ini has 2 names (hard links)" --payload "$payload" --ini "$work/twice.ini"
break_payload none && ln "$work/broken-payload/Zerbex.exe" "$work/zerbex-elsewhere.exe"
release_name=broken run_case payload-hard-link "the payload: Zerbex.exe has 2 names (hard links)" \
  --payload "$work/broken-payload" --ini "$work/plain.ini"
rm -f "$work/zerbex-elsewhere.exe"
# The answer keeps the user's own setup.ini: the package's is the sample's.
run_case whole-package "--payload takes the files that go into the package's Application folder" \
  --payload "$build/package" --ini "$work/plain.ini"
grep -qF -- "--payload $build/package/Application --ini $work/plain.ini" "$work/case.txt" \
  || fail "whole-package: the message does not say what to give instead: $(cat "$work/case.txt")"
grep -qF -- "package/setup.ini" "$work/case.txt" && fail "whole-package: the sample's setup.ini is offered: $(cat "$work/case.txt")"

# ---- the earlier release (the signed one above, APPFolderName QRT50X, as
# its folder or its zip): another APPFolderName is refused, naming both
ini_with APPFolderName 'QRT51X' >"$work/renamed.ini"
for earlier in "$release" "$release.zip"; do
  run_case "earlier-$(basename "$earlier")" \
    "$work/renamed.ini: APPFolderName \"QRT51X\" is not the earlier release's \"QRT50X\"" \
    --payload "$payload" --ini "$work/renamed.ini" --earlier "$earlier"
done
run_case earlier-missing "--earlier $work/no-such-release: no such folder or zip" \
  --payload "$payload" --ini "$work/plain.ini" --earlier "$work/no-such-release"
mkdir "$work/not-a-release"
run_case earlier-without-setup-ini "no setup.ini found in it (looked for $work/not-a-release/setup.ini)" \
  --payload "$payload" --ini "$work/plain.ini" --earlier "$work/not-a-release"

# ---- names made by someone else while the release runs (here while it
# waits for its first time stamp): refused, left as they are, and nothing of
# the release is left
for squatted in zip folder manifests; do
  out=$work/squatted-$squatted
  rm -f "$work/tsa/go"
  SSL_CERT_FILE=$work/authorities.pem "$release_cmd" --no-build --out "$out" --payload "$payload" \
    --ini "$work/plain.ini" --cert "$work/cert.p12" --password-file "$work/password.txt" \
    --timestamp "${time_stamps}wait" --download-url https://downloads.example.com/x.zip >"$work/case.txt" 2>&1 </dev/null &
  pid=$!
  if ! read -r -t 300 event <&3 || [ "$event" != waiting ]; then
    fail "squatted $squatted: the release never asked for a time stamp: $(cat "$work/case.txt")"
    kill "$pid"; wait "$pid"; continue
  fi
  case $squatted in
    zip) echo "someone else's" >"$out.zip"; squatter=$out.zip ;;
    folder) mkdir "$out" && echo "someone else's" >"$out/notes.txt"; squatter=$out ;;
    manifests) mkdir "$out.manifests" && echo "someone else's" >"$out.manifests/notes.txt"; squatter=$out.manifests ;;
  esac
  snapshot=$(find "$squatter" -printf '%p %s\n' -exec cat {} \; 2>/dev/null)
  touch "$work/tsa/go"
  status=0
  wait "$pid" || status=$?
  [ $status -eq 1 ] || fail "squatted $squatted: exit status $status, not 1: $(cat "$work/case.txt")"
  grep -q "was made meanwhile by someone else" "$work/case.txt" || fail "squatted $squatted: $(cat "$work/case.txt")"
  [ "$(find "$squatter" -printf '%p %s\n' -exec cat {} \; 2>/dev/null)" = "$snapshot" ] \
    || fail "squatted $squatted: the other's $squatter was changed"
  for name in "$out" "$out.zip" "$out.manifests"; do
    [ "$name" = "$squatter" ] || [ ! -e "$name" ] || fail "squatted $squatted: $name was left"
  done
  ls "$work"/.squatted-* >/dev/null 2>&1 && fail "squatted $squatted: a temporary zip was left"
  echo "refused: squatted $squatted: $(grep -m1 meanwhile "$work/case.txt")"
done
touch "$work/tsa/go"

# ---- the same text in UTF-16 with its byte-order mark is accepted, from a
# vendor's payload with names in other scripts and an empty folder; signed
# without a time stamp, which the command says once
mkdir "$payload/Leer" "$payload/Übersicht 管理"
printf 'bytes \x00\xff\n' >"$payload/Übersicht 管理/Überblick.txt"
ini_with AppName 'Strandvü' | utf16 >"$work/utf16.ini"
if SSL_CERT_FILE=$work/vendor-authorities.pem "$release_cmd" --no-build --out "$work/vendor" --payload "$payload" \
   --ini "$work/utf16.ini" --earlier "$release.zip" --cert "$work/vendor.p12" --password-file "$work/password.txt" \
   --download-url "HTTPS://downloads.example.com/vendor.zip" >"$work/case.txt" 2>&1 </dev/null; then
  check_manifests "$work/vendor" "HTTPS://downloads.example.com/vendor.zip"
  cmp -s "$work/utf16.ini" "$work/vendor/setup.ini" || fail "the vendor's setup.ini was not shipped as given"
  osslsigncode remove-signature -in "$work/vendor/setup.exe" -out "$work/unsigned" >/dev/null 2>&1
  # The built setup.exe with the record of the vendor's release.
  rm -rf "$work/vendor-recorded" && cp -r "$work/vendor" "$work/vendor-recorded"
  cp "$build/setup.exe" "$work/vendor-recorded/setup.exe"
  python3 "$src/scripts/package_record.py" write "$work/vendor-recorded" || fail "the vendor's record could not be written again"
  cmp -s "$work/vendor-recorded/setup.exe" "$work/unsigned" || fail "the vendor's release does not ship the built setup.exe"
  diff -r --no-dereference "$payload" "$work/vendor/Application" >"$work/diff.txt" 2>&1 \
    || fail "the vendor's payload was not shipped as it is: $(head -n 5 "$work/diff.txt")"
  zip_is_folder "$work/vendor.zip" "$work/vendor"
  grep -qF "the earlier release $release.zip is the same product (APPFolderName \"QRT50X\")" "$work/case.txt" \
    || fail "the release does not say it was checked against the earlier one: $(cat "$work/case.txt")"
  [ "$(grep -c "no time stamp" "$work/case.txt")" = 1 ] \
    || fail "the release without --timestamp does not say once that the signatures expire: $(cat "$work/case.txt")"
  grep -q "chains to no root" "$work/case.txt" \
    && fail "a certificate from a trusted authority was said to chain to no trusted root: $(cat "$work/case.txt")"
else
  fail "a UTF-16 setup.ini with a byte-order mark was refused: $(cat "$work/case.txt")"
fi

[ $failures -eq 0 ] && echo "release: all checks passed"
exit $((failures > 0))
