#!/usr/bin/env python3
"""The Windows package manager's manifests of a release (multi-file set, schema 1.10.0).

  winget_manifests.py INI ZIP TOP URL OUT_DIR

INI is the release's setup.ini, ZIP the release's zip whose top folder is
TOP, URL the address users download that zip from. Writes into OUT_DIR (which
must exist and be empty) the version, installer and default-locale manifests,
named after the package identifier. Exits 1 with one line when the release
cannot be described (a version or names the manifests cannot hold).
"""
import hashlib
import os
import re
import sys

import yaml

from setup_ini_defaults import default

MANIFEST_VERSION = "1.10.0"
LOCALE = "en-US"
SCHEMA = "https://aka.ms/winget-manifest.%s.1.10.0.schema.json"


def refuse(text):
    print(text)
    sys.exit(1)


def read_ini(path):
    """The values as setup.exe reads them: UTF-16 with its byte-order mark, or ASCII; names in any
    letter case; the first of a key twice; blanks around and one pair of quotes taken off; cut at 259."""
    data = open(path, "rb").read()
    text = data[2:].decode("utf-16-le") if data.startswith(b"\xff\xfe") else data.decode("ascii")
    values, section = {}, None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and "]" in line:
            section = line[1:line.index("]")].strip().lower()
        elif section is not None and "=" in line and not line.startswith(";"):
            key, value = line.split("=", 1)
            value = value.strip()
            if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
                value = value[1:-1]
            values.setdefault((section, key.strip().lower()), value[:259])
    return lambda section, key: values.get((section, key), default(section, key))


IDENTIFIER_PART_LIMIT = 32


def identifier_part(text, what):
    """One part of the package identifier: the name without blanks, dots or characters the schema refuses,
    at most 32 characters; a shortened part is said on the terminal."""
    whole = re.sub(r'[.\s\\/:*?"<>|\x00-\x1f]', "", text)
    part = whole[:IDENTIFIER_PART_LIMIT]
    if not part:
        refuse("the package manager's identifier is made of the publisher and the product name, "
               "and %s \"%s\" leaves nothing for it" % (what, text))
    if part != whole:
        print("release: the package identifier takes %s without blanks, dots and \\ / : * ? \" < > |, at most %d "
              "characters: \"%s\" is shortened to \"%s\"" % (what, IDENTIFIER_PART_LIMIT, whole, part),
              file=sys.stderr)
    return part


def write(folder, name, kind, manifest):
    path = os.path.join(folder, name)
    with open(path, "x", encoding="utf-8", newline="\n") as out:
        out.write("# yaml-language-server: $schema=%s\n" % (SCHEMA % kind))
        yaml.safe_dump(manifest, out, sort_keys=False, allow_unicode=True, width=1000)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    ini, zip_path, top, url, out = sys.argv[1:]
    value = read_ini(ini)
    name, publisher = value("startup", "appname"), value("startup", "companyname")
    version, folder = value("startup", "version"), value("customized_setting", "appfoldername")
    if not re.fullmatch(r'[^\\/:*?"<>|\x00-\x1f]{1,128}', version):
        refuse("the Version of setup.ini, \"%s\", is no version the package manager accepts: "
               "1 to 128 characters, none of \\ / : * ? \" < > |" % version)
    for text, what in ((name, "AppName"), (publisher, "CompanyName")):
        if not 2 <= len(text) <= 256:
            refuse("the package manager needs a %s of 2 to 256 characters, not \"%s\"" % (what, text))
    identifier = identifier_part(publisher, "CompanyName") + "." + identifier_part(name, "AppName")
    digest = hashlib.sha256(open(zip_path, "rb").read()).hexdigest().upper()
    common = {"PackageIdentifier": identifier, "PackageVersion": version}

    write(out, identifier + ".yaml", "version", {
        **common, "DefaultLocale": LOCALE, "ManifestType": "version", "ManifestVersion": MANIFEST_VERSION})
    write(out, identifier + ".installer.yaml", "installer", {
        **common,
        "InstallerType": "zip",
        "NestedInstallerType": "exe",
        "NestedInstallerFiles": [{"RelativeFilePath": top + "\\setup.exe"}],
        "Scope": "machine",
        "InstallModes": ["interactive", "silent"],
        # The wizard takes no switch; the silent install shows no progress.
        "InstallerSwitches": {"Silent": "s", "SilentWithProgress": "s", "Log": "\"log=<LOGPATH>\""},
        "ExpectedReturnCodes": [
            {"InstallerReturnCode": 1603, "ReturnResponse": "contactSupport"},
            {"InstallerReturnCode": 1618, "ReturnResponse": "installInProgress"},
            {"InstallerReturnCode": 1622, "ReturnResponse": "invalidParameter"},
            {"InstallerReturnCode": 1639, "ReturnResponse": "invalidParameter"},
            {"InstallerReturnCode": 3010, "ReturnResponse": "rebootRequiredToFinish"},
        ],
        # An install over the earlier release replaces it in place.
        "UpgradeBehavior": "install",
        "ElevationRequirement": "elevationRequired",
        "AppsAndFeaturesEntries": [{"DisplayName": name, "Publisher": publisher, "DisplayVersion": version,
                                    "ProductCode": folder, "InstallerType": "exe"}],
        "Installers": [{"Architecture": "x86", "InstallerUrl": url, "InstallerSha256": digest}],
        "ManifestType": "installer",
        "ManifestVersion": MANIFEST_VERSION,
    })
    write(out, identifier + ".locale." + LOCALE + ".yaml", "defaultLocale", {
        **common,
        "PackageLocale": LOCALE,
        "Publisher": publisher,
        "PackageName": name,
        "License": "Proprietary",
        "ShortDescription": "%s from %s, installed by its setup program" % (name, publisher),
        "ManifestType": "defaultLocale",
        "ManifestVersion": MANIFEST_VERSION,
    })
    print(identifier)


if __name__ == "__main__":
    main()
