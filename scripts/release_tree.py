#!/usr/bin/env python3
"""The release command's work on the package folder as the file system has it.

  release_tree.py kinds DIR             every entry below DIR is a folder or a
                                        regular file; tells each other one
  release_tree.py copy DIR NEW          copies DIR to the new folder NEW, each
                                        entry judged as it is opened for the
                                        copy: folders and regular files with
                                        one name only (no link, no hard link)
  release_tree.py copy-file FILE NEW    the same for one file, copied to the
                                        new file NEW
  release_tree.py names DIR TOP LIST    the same, then writes to LIST the names
                                        the zip will store (TOP, TOP/..., each
                                        ended by a NUL byte) for the package
                                        check to judge by setup's own rules
  release_tree.py zip DIR TOP ZIP       writes ZIP from DIR under the top
                                        folder TOP, then reads it back: its
                                        names and contents must be the folder's
  release_tree.py explain INI PAYLOAD BUILT
                                        the package check's lines (standard
                                        input) said of the files the user gave:
                                        setup.ini as INI, a missing file with
                                        where it was looked for (PAYLOAD for
                                        the Application folder's, BUILT for the
                                        built setup's) and how to mend it
  release_tree.py same-product EARLIER NEW_INI SHOWN_INI
                                        the earlier release (its folder or zip)
                                        has NEW_INI's APPFolderName (SHOWN_INI
                                        is NEW_INI's name for the user)

Names are taken as the bytes the file system holds: nothing is decoded
before the package check has said that every name is UTF-8. Exits 1 with one
line per problem.
"""
import errno
import os
import stat
import sys
import zipfile

from setup_ini_defaults import default

KINDS = [(stat.S_ISLNK, "a symbolic link"), (stat.S_ISCHR, "a device file"), (stat.S_ISBLK, "a device file"),
         (stat.S_ISFIFO, "a named pipe"), (stat.S_ISSOCK, "a socket"), (stat.S_ISDIR, "a folder")]


def shown(name):
    """A name for a message: bytes that are not UTF-8 as \\xNN, control characters as their pictures."""
    text = name.decode("utf-8", "backslashreplace")
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else c for c in text)


def walk(top):
    """(relative name, lstat) of every entry below top, in name order, never following a link."""
    pending = [b""]
    while pending:
        folder = pending.pop()
        for name in sorted(os.listdir(os.path.join(top, folder) if folder else top)):
            relative = os.path.join(folder, name) if folder else name
            status = os.lstat(os.path.join(top, relative))
            yield relative, status
            if stat.S_ISDIR(status.st_mode):
                pending.append(relative)


def check_kinds(top):
    """The entries of top; exits telling each one that is neither a folder nor a regular file."""
    entries, problems = [], []
    for relative, status in walk(top):
        mode = status.st_mode
        if stat.S_ISDIR(mode) or stat.S_ISREG(mode):
            entries.append((relative, stat.S_ISDIR(mode)))
            continue
        problems.append(kind_problem(relative, status, lambda: os.readlink(os.path.join(top, relative))))
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    return entries


def kind_problem(relative, status, link_target):
    """Why an entry that is neither a folder nor a regular file of one name cannot be shipped."""
    mode = status.st_mode
    if stat.S_ISREG(mode):
        return ("%s has %d names (hard links): a package holds files of its own, not another name of a file "
                "that may change elsewhere" % (shown(relative), status.st_nlink))
    kind = next((what for test, what in KINDS if test(mode)), "neither a file nor a folder")
    if stat.S_ISLNK(mode):
        kind += " (to %s)" % shown(link_target())
    return "%s is %s: a package holds only files and folders, which the zip stores as they are" % (shown(relative), kind)


def open_entry(name, folder_fd=None):
    """(descriptor, status) of an entry opened without following a link, or (None, lstat) when it cannot be."""
    try:
        descriptor = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK, dir_fd=folder_fd)
    except OSError as error:
        if error.errno not in (errno.ELOOP, errno.ENXIO, errno.EOPNOTSUPP):
            raise
        return None, os.lstat(name, dir_fd=folder_fd)
    return descriptor, os.fstat(descriptor)


def copy_open_file(descriptor, status, target):
    """Copies the opened file into the new file target; the target is never an existing file."""
    out = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, stat.S_IMODE(status.st_mode) | 0o600)
    with os.fdopen(descriptor, "rb", closefd=False) as source, os.fdopen(out, "wb") as copy:
        while chunk := source.read(1 << 20):
            copy.write(chunk)


def copy_tree(top, new):
    """Copies top into the new folder new. Each entry is judged on what was opened, not on a name
    looked at before: a link or a second name put in place meanwhile is refused all the same."""
    problems = []

    def copy_folder(folder_fd, target, folder):
        for name in sorted(os.fsencode(n) for n in os.listdir(folder_fd)):
            relative = folder + b"/" + name if folder else name
            descriptor, status = open_entry(name, folder_fd)
            try:
                if descriptor is not None and stat.S_ISDIR(status.st_mode):
                    os.mkdir(os.path.join(target, name))
                    copy_folder(descriptor, os.path.join(target, name), relative)
                elif descriptor is not None and stat.S_ISREG(status.st_mode) and status.st_nlink == 1:
                    copy_open_file(descriptor, status, os.path.join(target, name))
                else:
                    problems.append(kind_problem(relative, status, lambda: os.readlink(name, dir_fd=folder_fd)))
            finally:
                if descriptor is not None:
                    os.close(descriptor)

    top_fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.mkdir(new)
        copy_folder(top_fd, new, b"")
    finally:
        os.close(top_fd)
    if problems:
        print("\n".join(problems))
        sys.exit(1)


def copy_file(path, new):
    """Copies the file path to new, refusing a link, a second name or anything but a regular file."""
    descriptor, status = open_entry(path)
    try:
        if descriptor is None or not stat.S_ISREG(status.st_mode) or status.st_nlink != 1:
            print(kind_problem(path, status, lambda: os.readlink(path)))
            sys.exit(1)
        copy_open_file(descriptor, status, new)
    finally:
        if descriptor is not None:
            os.close(descriptor)


def read_file(path):
    descriptor = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
    with os.fdopen(descriptor, "rb") as file:
        return file.read()


def make_zip(top, top_name, zip_path):
    entries = check_kinds(top)
    stored = {top_name + "/": None}
    with zipfile.ZipFile(zip_path, "x", zipfile.ZIP_DEFLATED, strict_timestamps=False) as archive:
        archive.write(top, top_name + "/")
        for relative, is_folder in entries:
            name = top_name + "/" + relative.decode("utf-8")   # the package check passed only UTF-8 names
            path = os.path.join(top, relative)
            if is_folder:
                archive.write(path, name + "/")
                stored[name + "/"] = None
            else:
                info = zipfile.ZipInfo.from_file(path, name, strict_timestamps=False)
                info.compress_type = zipfile.ZIP_DEFLATED
                stored[name] = read_file(path)
                archive.writestr(info, stored[name])
    compare(zip_path, stored)


def compare(zip_path, stored):
    """The zip as an extractor reads it: the same names, UTF-8 names flagged as such, the same bytes."""
    problems = []
    with zipfile.ZipFile(zip_path) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if len(names) != len(set(names)):
            problems.append("it stores a name twice")
        for name in sorted(set(names) ^ set(stored)):
            problems.append("%s is only in the %s" % (name, "zip" if name in names else "folder"))
        for info in infos:
            if not info.filename.isascii() and not info.flag_bits & 0x800:
                problems.append("%s is not marked as a UTF-8 name" % info.filename)
            if info.filename in stored and stored[info.filename] is not None:
                if archive.read(info) != stored[info.filename]:
                    problems.append("%s holds other bytes than the file" % info.filename)
    if problems:
        print("the zip differs from the checked folder: " + "; ".join(problems))
        sys.exit(1)


def explain(ini, payload, built):
    """The package check's lines, each said of the file the user gave."""
    missing = "missing required file "
    for line in sys.stdin.read().splitlines():
        if line.startswith("setup.ini: "):
            line = ini + line[len("setup.ini"):]
        elif line.startswith(missing):
            name, _, note = line[len(missing):].partition(" (")
            note = " (" + note if note else ""
            if name.startswith("Application\\"):
                name = name[len("Application\\"):].replace("\\", "/")
                line = (missing + name + note + ": looked for " + os.path.join(payload, name) +
                        "; put the file there under this name (the names setup.exe installs are fixed:"
                        " docs/releases.md, \"A package from your own payload\")")
            else:
                line = (missing + name + note + ": looked for " + os.path.join(built, name) +
                        "; build it with scripts/build.sh (or leave out --no-build)")
        print(line)


def ini_value(data, section, key):
    """A value of a setup.ini as setup.exe reads it: names in any letter case,
    UTF-16 with its byte-order mark or the machine's code page (ASCII here),
    setup.exe's default for a key the file leaves out."""
    text = data[2:].decode("utf-16-le", "replace") if data.startswith(b"\xff\xfe") else data.decode("latin-1")
    current = None
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("[") and "]" in line:
            current = line[1:line.index("]")].strip().lower()
        elif current == section.lower() and "=" in line:
            name, _, value = line.partition("=")
            if name.strip().lower() == key.lower():
                return value.strip()
    return default(section, key)


def earlier_ini(earlier):
    """The bytes of the earlier release's setup.ini: its folder's, or its zip's top folder's."""
    if os.path.isdir(earlier):
        path = os.path.join(earlier, "setup.ini")
        return read_file(os.fsencode(path)) if os.path.isfile(path) else None, path
    try:
        with zipfile.ZipFile(earlier) as archive:
            inis = [n for n in archive.namelist() if n.count("/") == 1 and n.endswith("/setup.ini")]
            return (archive.read(inis[0]) if len(inis) == 1 else None), earlier + ":" + (inis[0] if inis else "setup.ini")
    except (OSError, zipfile.BadZipFile):
        return None, earlier


def same_product(earlier, new_ini, shown_ini):
    """Exits 1 when the earlier release names another install folder."""
    data, where = earlier_ini(earlier)
    if data is None:
        print("--earlier %s: no setup.ini found in it (looked for %s); give the earlier release's folder or its zip"
              % (earlier, where))
        sys.exit(1)
    new = read_file(os.fsencode(new_ini))
    old_folder = ini_value(data, "Customized_Setting", "APPFolderName")
    new_folder = ini_value(new, "Customized_Setting", "APPFolderName")
    old_version = ini_value(data, "Startup", "Version")
    new_version = ini_value(new, "Startup", "Version")
    # Windows names folders and registry keys in any letter case.
    if old_folder.lower() != new_folder.lower():
        print('%s: APPFolderName "%s" is not the earlier release\'s "%s" (%s): it names the install folder and the'
              " Programs-list key, so this release would install beside the earlier one as another product, which"
              " stays; keep APPFolderName=%s" % (shown_ini, new_folder, old_folder, where, old_folder))
        sys.exit(1)
    print('the earlier release %s is the same product (APPFolderName "%s"): version %s, now %s'
          % (earlier, old_folder, old_version, new_version))


def main():
    if sys.argv[1:2] == ["explain"] and len(sys.argv) == 5:
        explain(*sys.argv[2:])
        return
    if sys.argv[1:2] == ["same-product"] and len(sys.argv) == 5:
        same_product(*sys.argv[2:])
        return
    command, args = sys.argv[1], [os.fsencode(a) for a in sys.argv[2:]]
    if command == "kinds" and len(args) == 1:
        check_kinds(args[0])
    elif command == "copy" and len(args) == 2:
        copy_tree(args[0], args[1])
    elif command == "copy-file" and len(args) == 2:
        copy_file(args[0], args[1])
    elif command == "names" and len(args) == 3:
        entries = check_kinds(args[0])
        with open(args[2], "wb") as names:
            names.write(b"".join(name + b"\0" for name in
                                 [args[1]] + [args[1] + b"/" + relative for relative, _ in entries]))
    elif command == "zip" and len(args) == 3:
        make_zip(args[0], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
