#!/usr/bin/env python3
"""The record of a package, written into its setup.exe: the one writer of
what engine/release/package_record.h reads.

usage: package_record.py write PACKAGE   fills PACKAGE/setup.exe's empty slot
       package_record.py read PACKAGE    prints the record PACKAGE/setup.exe carries
       package_record.py check PACKAGE   the record lists every file beside
                                         setup.exe, with its size and hash, and
                                         nothing else (exit 1 when not)

The record lists every file of the package but setup.exe (which carries
it), by its path below the package folder with backslashes, in UTF-8: one
line "<size> <sha256 in lower-case hex> <path>", sorted, after the line
"setup package record 1" and before the line "end". The rest of the slot
is blanks. The slot is the build's text (res/CMakeLists.txt), found once
and only once in the program; a setup.exe whose slot is filled already is
refused: each release writes its record into the built program.
"""
import array
import hashlib
import os
import struct
import sys

HEADER = b"setup package record 1\n"
SLOT_HEAD = b"setup package record slot: empty, filled by the release command\n"
SLOT_SIZE = 32768
SLOT = SLOT_HEAD + b"." * (SLOT_SIZE - len(SLOT_HEAD))


def fail(message):
    print(f"package record: {message}", file=sys.stderr)
    sys.exit(1)


def package_files(package):
    entries = []
    for folder, dirs, files in os.walk(package):
        dirs.sort()
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, package).replace(os.sep, "\\")
            if relative.lower() == "setup.exe":
                continue
            if os.path.islink(path) or not os.path.isfile(path):
                fail(f"{relative} is not a plain file")
            entries.append((relative, path))
    return sorted(entries, key=lambda entry: entry[0].lower())


def record_of(package):
    lines = [HEADER]
    for relative, path in package_files(package):
        data = open(path, "rb").read()
        lines.append(f"{len(data)} {hashlib.sha256(data).hexdigest()} {relative}\n".encode("utf-8"))
    lines.append(b"end\n")
    return b"".join(lines)


def filled_slots(program):
    """Offsets of filled slots: the header, a record that ends, and blanks
    to the slot's end (the program's own code holds the header too)."""
    found = []
    at = program.find(HEADER)
    while at >= 0:
        slot = program[at:at + SLOT_SIZE]
        end = slot.find(b"\nend\n")
        if len(slot) == SLOT_SIZE and end >= 0 and slot[end + 5:] == b" " * (SLOT_SIZE - end - 5):
            found.append(at)
        at = program.find(HEADER, at + 1)
    return found


def slot_of(program):
    """The offset of program's one slot, and whether it is filled."""
    empty = program.find(SLOT)
    filled = filled_slots(program)
    if empty >= 0 and program.find(SLOT, empty + 1) < 0 and not filled:
        return empty, False
    if empty < 0 and len(filled) == 1:
        return filled[0], True
    fail("setup.exe has not one slot for the record (a setup.exe of this project, as the build makes it?)")


def pe_checksum(program):
    """The PE checksum of program (the linker writes one; Windows' own
    ImageHlp computes it so): the one's complement sum of its 16-bit words,
    the checksum field taken as zero, plus the file's length."""
    field = struct.unpack_from("<I", program, 0x3C)[0] + 24 + 64
    data = bytearray(program)
    data[field:field + 4] = b"\0\0\0\0"
    if len(data) % 2:
        data += b"\0"
    total = sum(array.array("H", bytes(data)))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return field, (total + len(program)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "read", "check"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    command, package = sys.argv[1], sys.argv[2]
    setup = os.path.join(package, "setup.exe")
    program = open(setup, "rb").read()
    at, filled = slot_of(program)
    if command == "write":
        if filled:
            fail("setup.exe carries a record already: write the record into the built setup.exe")
        record = record_of(package)
        if len(record) >= SLOT_SIZE:
            fail(f"the record of {len(package_files(package))} files does not fit the slot of {SLOT_SIZE} bytes")
        record += b" " * (SLOT_SIZE - len(record))
        program = program[:at] + record + program[at + SLOT_SIZE:]
        # The checksum the linker wrote stays true of the file.
        field, checksum = pe_checksum(program)
        with open(setup, "r+b") as out:
            out.seek(at)
            out.write(record)
            out.seek(field)
            out.write(struct.pack("<I", checksum))
        return
    if not filled:
        fail("setup.exe carries no record")
    slot = program[at:at + SLOT_SIZE]
    end = slot.find(b"\nend\n")
    if end < 0:
        fail("the record has no end")
    carried = slot[:end + 5]
    if command == "read":
        sys.stdout.write(carried.decode("utf-8"))
        return
    expected = record_of(package)
    if carried != expected:
        carried_lines = set(carried.splitlines())
        expected_lines = set(expected.splitlines())
        for line in sorted(carried_lines - expected_lines):
            print(f"recorded, not in the package: {line.decode('utf-8', 'replace')}", file=sys.stderr)
        for line in sorted(expected_lines - carried_lines):
            print(f"in the package, not recorded: {line.decode('utf-8', 'replace')}", file=sys.stderr)
        fail("the record does not match the package")


if __name__ == "__main__":
    main()
