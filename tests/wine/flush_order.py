#!/usr/bin/env python3
"""Reads a host trace (strace -f -ttt -T -y) of one run of setup.exe that put
a new release in place, and checks the order of the disk's work: every file
of the release now in the install folder was flushed, in the folder where the
release was built, before the mark was made there, and the mark before the
rename that swapped the release in. Then it checks itself: the same trace
with one file's flush left out must fail.

usage: flush_order.py TRACE INSTALL_DIR_ON_THE_HOST
"""
import os
import re
import sys

MARK = "uninstall/setup.exe"
FLUSHES = {"fsync", "fdatasync", "syncfs", "sync", "sync_file_range"}
RENAMES = {"rename", "renameat", "renameat2"}

LINE = re.compile(r"(\d+) +(\d+\.\d+) (.*)$")
# name(arguments) = result <seconds>; with -y a descriptor returned is
# followed by its path, a failure by its error's name and text.
DONE = re.compile(r"(\w+)\((.*)\) += (-?\d+|\?)(?:<[^>]*>)?(?: [A-Z]\w*(?: \(.*?\))?)? <(\d+\.\d+)>$")


def key(path):
    """A host path as the prefix's C: drive sees it, in lower case: 'program files/qrt50x/...'."""
    path = path.replace("/dosdevices/c:/", "/drive_c/")
    return path.split("/drive_c/", 1)[1].lower() if "/drive_c/" in path else None


def calls(trace):
    """(name, arguments, result, start, end) of each completed call. A call that
    another process's call interrupted has two lines: its start and arguments
    on the first ("<unfinished ...>"), its result on the second ("resumed")."""
    pending = {}
    with open(trace, encoding="utf-8", errors="replace") as f:
        for raw in f:
            m = LINE.match(raw.rstrip("\n"))
            if not m:
                continue
            pid, at, text = m.group(1), float(m.group(2)), m.group(3)
            if text.endswith("<unfinished ...>"):
                pending[pid] = (text[: -len("<unfinished ...>")].rstrip(), at)
                continue
            resumed = re.match(r"<\.\.\. \w+ resumed>(.*)$", text)
            if resumed:
                if pid not in pending:
                    continue
                head, at = pending.pop(pid)
                text = head + resumed.group(1)
            d = DONE.match(text)
            if d:
                yield d.group(1), d.group(2), d.group(3), at, at + float(d.group(4))


def quoted(arguments):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', arguments)


def fd_path(arguments):
    m = re.match(r"-?\d+<(.*?)>", arguments)
    return m.group(1) if m else None


def check(events, release_files, install_key):
    """The faults found, as lines of text (none: the order holds)."""
    swap = next((e for e in events if e[0] in RENAMES and len(quoted(e[1])) == 2 and e[2] == "0"
                 and key(quoted(e[1])[1]) == install_key), None)
    if swap is None:
        return ["no rename into the install folder in the trace"]
    staging = key(quoted(swap[1])[0])
    swap_at = swap[3]
    mark_at = next((e[3] for e in events if e[0] in ("open", "openat", "creat") and "O_CREAT" in e[1]
                    and quoted(e[1]) and key(quoted(e[1])[0]) == f"{staging}/{MARK}"), None)
    if mark_at is None:
        return [f"the mark was never made in {staging}"]
    flushed = {}
    for name, arguments, result, start, end in events:
        if name in FLUSHES and result == "0" and fd_path(arguments):
            k = key(fd_path(arguments))
            if k is not None:
                flushed.setdefault(k, end)
    faults = []
    for relative in release_files:
        staged = f"{staging}/{relative}"
        deadline, what = (swap_at, "the swap's rename") if relative == MARK else (mark_at, "the mark")
        at = flushed.get(staged)
        if at is None:
            faults.append(f"{relative}: never flushed in {staging}")
        elif at > deadline:
            faults.append(f"{relative}: flushed {1000 * (at - deadline):.1f} ms after {what}")
    return faults


def main():
    trace, install_dir = sys.argv[1], sys.argv[2]
    install_key = key(os.path.abspath(install_dir))
    release_files = sorted(os.path.relpath(os.path.join(folder, name), install_dir).replace(os.sep, "/").lower()
                           for folder, _, names in os.walk(install_dir) for name in names)
    events = list(calls(trace))
    name = os.path.basename(trace)
    if MARK not in release_files or len(release_files) < 2:
        print(f"{name}: the install folder holds no whole release ({len(release_files)} files)")
        return 1
    faults = check(events, release_files, install_key)
    if faults:
        print(f"{name}: the release was not on the disk in time:")
        for fault in faults:
            print("  " + fault)
        return 1
    # The check must see a flush left out: the same trace without the flush
    # of one file of the release (the program, the mark) fails.
    for relative in (next(f for f in release_files if f.endswith(".exe") and f != MARK), MARK):
        def kept(e):
            path = fd_path(e[1]) if e[0] in FLUSHES else None
            return not (path and key(path) and key(path).endswith("/" + relative))
        missed = check([e for e in events if kept(e)], release_files, install_key)
        if not any(m.startswith(relative + ":") for m in missed):
            print(f"{name}: a trace without the flush of {relative} passed the check: {missed}")
            return 1
    flushes = sum(1 for e in events if e[0] in FLUSHES)
    print(f"{name}: {len(release_files)} files of the release, each flushed before the mark, the mark before "
          f"the swap ({flushes} host flushes in the run); a trace without one of them fails")
    return 0


if __name__ == "__main__":
    sys.exit(main())
