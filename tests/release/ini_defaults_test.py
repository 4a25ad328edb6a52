#!/usr/bin/env python3
"""The defaults of setup.ini's keys that the release command's scripts hold
(scripts/setup_ini_defaults.py) are setup.exe's own (config/setup_ini_keys.h),
key for key; and the sample package's setup.ini names every key of that
table in its section, and no other. Runs on the build machine: the table is
read as text.

  ini_defaults_test.py SOURCE_DIR
"""
import configparser
import os
import re
import sys


def table(header):
    """{(section, key): default} of the C++ table; exits when an entry cannot be read."""
    text = open(header, encoding="utf-8").read()
    sections = dict(re.findall(r'inline constexpr wchar_t (\w+)\[\] = L"([^"]*)";', text))
    enum = re.search(r"enum class IniKey\s*\{([^}]*)\}", text)
    names = re.findall(r"\b(\w+)\s*,", enum.group(1)) if enum else []
    entry = r'\{\s*IniKey::(\w+),\s*(\w+),\s*L"([^"]*)",\s*L"([^"]*)",\s*ValueRule::\w+,\s*(?:true|false)\s*\}'
    entries = re.findall(entry, text)
    if not names or [e[0] for e in entries] != names or any(e[1] not in sections for e in entries):
        sys.exit("%s: cannot read the table: the keys %s, the entries read %s" % (header, names, [e[0] for e in entries]))
    return {(sections[section], key): fallback for _, section, key, fallback in entries}


def main():
    source = sys.argv[1]
    keys = table(os.path.join(source, "config", "setup_ini_keys.h"))
    sys.path.insert(0, os.path.join(source, "scripts"))
    from setup_ini_defaults import DEFAULTS
    problems = []
    lowered = {(section.lower(), key.lower()): fallback for (section, key), fallback in keys.items()}
    for name in sorted(set(lowered) | set(DEFAULTS)):
        ours, theirs = lowered.get(name), DEFAULTS.get(name)
        if ours != theirs:
            problems.append("[%s] %s: setup.exe's default %r, scripts/setup_ini_defaults.py's %r"
                            % (name[0], name[1], ours, theirs))

    sample = configparser.ConfigParser(interpolation=None)
    sample.optionxform = str
    sample.read(os.path.join(source, "payload", "setup.ini"), encoding="ascii")
    named = {(section, key) for section in sample.sections() for key in sample[section]}
    for section, key in sorted(named - set(keys)):
        problems.append("payload/setup.ini: [%s] %s is no key setup.exe reads" % (section, key))
    for section, key in sorted(set(keys) - named):
        problems.append("payload/setup.ini: no %s in [%s]" % (key, section))

    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print("%d keys: the scripts' defaults and the sample setup.ini are setup.exe's" % len(keys))


if __name__ == "__main__":
    main()
