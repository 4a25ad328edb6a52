"""What setup.exe's code and data (every section but .rsrc) weigh, by the
source folder each piece comes from, and its largest functions: read from
the linker's map of setup.exe (app/setup.map in the build folder).

Each input section the map places in the program counts for the folder of
its object file: the build tree mirrors the source folders, so
../engine/libengine.a(files.cpp.obj) is engine/. Members of the compiler's
and mingw-w64's libraries count as the runtime they belong to. What no
object brings (relocations, the gaps that align sections, the PE headers)
counts as the linker's.
"""
import os
import re
import subprocess

FOLDERS = ("app", "config", "engine", "wizard", "controls", "framework", "res")
CRT = "C runtime (mingw-w64 crt)"
LIBGCC = "libgcc"
LIBSTDCXX = "libstdc++"
IMPORTS = "imports (stubs, tables, delay-load)"
LINKER = "linker (relocations, alignment, PE headers)"
GROUPS = FOLDERS + (LIBSTDCXX, LIBGCC, CRT, IMPORTS, LINKER)

# "name  0xADDR  0xSIZE  file" or, when the name is long, the name alone on
# one line and the rest on the next.
SECTION = re.compile(r"^ (\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)(?:\s+(.*))?)?$")
PLACED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)(?:\s+(.*))?$")
SYMBOL = re.compile(r"^\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+))?")


def group_of(origin, build_rel):
    """The table row an input section's object belongs to. build_rel turns a
    path as the map names it into a path relative to the build folder, or
    None when it lies outside."""
    match = re.match(r"^(.*?)(?:\((.*)\))?$", origin)
    path, member = match.group(1), match.group(2) or ""
    if not path.endswith((".a", ".o", ".obj")):
        return LINKER   # "dll stuff", LONG fillers of the constructor lists
    name = os.path.basename(path)
    if name.startswith(("libstdc++", "libsupc++")):
        return LIBSTDCXX
    if name.startswith(("libgcc", "crtbegin", "crtend")):
        return LIBGCC
    if name.startswith("crt") and name.endswith(".o"):
        return CRT
    rel = build_rel(path)
    if rel is not None:
        top = rel.split("/")[0]
        if top in FOLDERS:
            return top
        if top == "delayload":
            return IMPORTS
        return f"other: {rel}"
    # mingw-w64's own code is in members named lib32_...; the rest of its
    # libraries are import stubs of system DLLs.
    return CRT if member.startswith("lib32_") else IMPORTS


def parse_map(map_path):
    """Output sections {name: size} and input sections placed in them, each
    {"out", "name", "addr", "size", "origin", "symbols": [(addr, name)]}."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        raise SystemExit(f"{map_path}: no memory map")
    outputs, inputs = {}, []
    out_name, pending, current = None, None, None
    for line in lines[start + 1:]:
        if line.startswith("LOAD ") or line.startswith("OUTPUT("):
            continue
        m = OUTPUT.match(line)
        if m:
            out_name, current, pending = m.group(1), None, None
            outputs[out_name] = int(m.group(3), 16) if m.group(3) else None
            continue
        if out_name is None or not line.strip():
            continue
        if pending is not None:
            m = PLACED.match(line)
            if m:
                current = place(inputs, out_name, pending, m.group(1), m.group(2), m.group(3))
            pending = None
            continue
        m = SECTION.match(line)
        if m and not line.startswith(" *(") and not m.group(1).startswith(("*(", "SORT", "KEEP")):
            if m.group(2) is None:
                pending = m.group(1)
            else:
                current = place(inputs, out_name, m.group(1), m.group(2), m.group(3), m.group(4))
            continue
        m = PLACED.match(line)
        if m and " = " not in line:
            # Data the script itself puts there (LONG 0x0), no object's.
            current = place(inputs, out_name, "(script)", m.group(1), m.group(2), m.group(3) or "")
            continue
        m = SYMBOL.match(line)
        if m and current is not None and " = " not in m.group(2) and not m.group(2).startswith("[!provide]"):
            current["symbols"].append((int(m.group(1), 16), m.group(2).strip()))
    # An output section without its size on its line (.pdata, .edata...) is empty.
    return {k: v for k, v in outputs.items() if v is not None}, inputs


def place(inputs, out_name, name, addr, size, origin):
    entry = {"out": out_name, "name": name, "addr": int(addr, 16), "size": int(size, 16),
             "origin": (origin or "").strip(), "symbols": []}
    if name == "*fill*":
        entry["origin"] = ""
    inputs.append(entry)
    return entry


def demangle(names):
    if not names:
        return {}
    try:
        result = subprocess.run(["i686-w64-mingw32-c++filt", "--no-strip-underscore"], input="\n".join(names),
                                capture_output=True, text=True, check=True)
        return dict(zip(names, result.stdout.splitlines()))
    except (OSError, subprocess.CalledProcessError):
        return {n: n for n in names}


def functions(inputs, group):
    """(size, name, group) of every function in the code: a section of its
    own (-ffunction-sections), or, in an object built without, the stretch
    from one of its symbols to the next."""
    found, unnamed = [], []
    for s in inputs:
        if s["out"] != ".text" or not s["origin"] or s["size"] == 0:
            continue
        end = s["addr"] + s["size"]
        suffix = re.match(r"^\.text(?:\.startup|\.unlikely|\.hot)?[.$](.+)$", s["name"])
        marks = sorted(s["symbols"])
        if suffix and not suffix.group(1).isdigit() and suffix.group(1) not in ("startup", "unlikely", "hot"):
            named = next((n for a, n in marks if a == s["addr"]), None)
            if named is None:
                unnamed.append(suffix.group(1))
            found.append([s["size"], named or suffix.group(1), group(s["origin"])])
            continue
        if marks and marks[0][0] > s["addr"]:
            marks.insert(0, (s["addr"], f"(local code of {os.path.basename(s['origin'])})"))
        for i, (addr, name) in enumerate(marks):
            stop = marks[i + 1][0] if i + 1 < len(marks) else end
            found.append([stop - addr, name, group(s["origin"])])
    readable = demangle(unnamed)
    for f in found:
        f[1] = readable.get(f[1], f[1])
    return sorted((tuple(f) for f in found), reverse=True)


def size_table(map_path, pe_sections, top=15):
    """pe_sections: {name: raw size} of setup.exe, headers under "(headers)".
    Returns the rows by group, the total (which is the program's size
    without .rsrc) and the top largest functions. Raises SystemExit when the
    map is not the map of that program."""
    outputs, inputs = parse_map(map_path)
    build = os.path.dirname(os.path.dirname(os.path.abspath(map_path)))
    map_dir = os.path.dirname(os.path.abspath(map_path))

    def build_rel(path):
        full = os.path.normpath(os.path.join(map_dir, path))
        rel = os.path.relpath(full, build)
        return None if rel.startswith("..") else rel.replace(os.sep, "/")

    cache = {}

    def group(origin):
        if origin not in cache:
            cache[origin] = group_of(origin, build_rel)
        return cache[origin]

    def map_name(pe_name):
        # A section name of eight characters may be a longer one cut short.
        if pe_name in outputs or len(pe_name) < 8:
            return pe_name
        return next((n for n in outputs if n.startswith(pe_name)), pe_name)

    counted = {map_name(name): size for name, size in pe_sections.items() if name not in (".rsrc", "(headers)")}
    for name, raw in counted.items():
        # The map's size is the section's size in memory; on disk it is
        # rounded up to the file alignment. More than that is another link.
        if name not in outputs or not 0 <= raw - outputs[name] < 0x200:
            raise SystemExit(f"{map_path} does not describe this setup.exe: section {name} is "
                             f"{raw} bytes in the program, {outputs.get(name)} in the map")
    sizes = {g: 0 for g in GROUPS}
    for s in inputs:
        if s["out"] in counted:
            g = group(s["origin"]) if s["origin"] else LINKER
            sizes[g] = sizes.get(g, 0) + s["size"]
    attributed = sum(sizes.values())
    sizes[LINKER] += sum(counted.values()) - attributed + pe_sections.get("(headers)", 0)
    total = sum(sizes.values())
    rows = [{"group": g, "bytes": b, "share": b / total if total else 0} for g, b in sizes.items()]
    return {"rows": rows, "total": total,
            "functions": [{"bytes": b, "function": n, "group": g} for b, n, g in functions(inputs, group)[:top]]}


def print_size_table(table):
    print("\nsetup.exe's code and data (all but .rsrc) by where it comes from (the linker's map):")
    for r in table["rows"]:
        print(f"  {r['group']:<46} {r['bytes']:>9,} bytes {100 * r['share']:5.1f} %")
    print(f"  {'total':<46} {table['total']:>9,} bytes")
    print(f"Its {len(table['functions'])} largest functions:")
    for f in table["functions"]:
        print(f"  {f['bytes']:>7,} bytes  {f['group']:<26} {f['function'][:90]}")
