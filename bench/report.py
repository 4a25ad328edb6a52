#!/usr/bin/env python3
"""Turns the benchmark's raw measurements into one table of medians and
ratios (ours against the peer and against the floor), prints it and writes it
as JSON. Sizes are read from the built programs' PE section tables.

usage: report.py --raw RAW.jsonl [--trace FLUSHES.trace] [--raw RAW2.jsonl ...] --stage STAGE_DIR
                 --json RESULTS.json [--map SETUP.map] [--quick] [--i386 HOW]

Each --raw is one run of the benchmark (a fresh prefix, its own rounds): a
figure is the median across the runs of each run's median, and the table
shows the runs' medians beside it, so that one noisy run shows as such.

Each --trace is the host's trace of the same run's Wine processes (strace
-f -ttt -T of the flush calls): for each timed run of the silent install, the
upgrades and the uninstall, the host flushes made between its start and end
(host_start, host_end), the time they take and the time the run waits on
them (the union of their intervals).

With --map (the linker's map of setup.exe) it also prints what setup.exe's
code and data weigh by source folder and its largest functions.

Exit code 1 when a run failed (the driver wrote an error record) or a figure
has no measurement at all; the goals are reported, never enforced.
"""
import argparse
import json
import os
import re
import statistics
import struct
import sys

from size_table import print_size_table, size_table

NSIS_STUB = "/usr/share/nsis/Stubs/zlib-x86-unicode"   # the peer's exehead: zlib, Unicode, x86
FRAME_MS = 1000 / 60


def pe_layout(path):
    """(file size, bytes in .rsrc, bytes of the PE image outside .rsrc, bytes appended after the image,
    the raw size of each section and of the headers)."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise SystemExit(f"{path} is no PE file")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    size_of_headers = struct.unpack_from("<I", data, optional + 60)[0]
    table = optional + optional_size
    rsrc, image_end, raw_total = 0, size_of_headers, 0
    raw_sizes = {"(headers)": size_of_headers}
    for i in range(sections):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        raw_size, raw_pointer = struct.unpack_from("<II", data, entry + 16)
        if raw_size == 0:
            continue
        image_end = max(image_end, raw_pointer + raw_size)
        raw_total += raw_size
        raw_sizes[name] = raw_size
        if name == ".rsrc":
            rsrc = raw_size
    return {"file": len(data), "rsrc": rsrc, "code_data": image_end - rsrc, "image": image_end,
            "appended": len(data) - image_end, "sections": raw_sizes}


def load(raw_paths):
    """Every record of every run, each marked with its run's number and raw file."""
    records = []
    for run, raw_path in enumerate(raw_paths):
        if not os.path.exists(raw_path):
            continue
        with open(raw_path, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    record = json.loads(line)
                    record["run"], record["raw"] = run, raw_path
                    records.append(record)
    return records


def run_medians(records, figure, contender, field="ms"):
    """Each run's median of the figure, in run order, and how many measurements they hold."""
    by_run = {}
    for r in records:
        if r.get("figure") == figure and r.get("contender") == contender and not r.get("warmup") \
                and field in r and r.get("ok", True):
            by_run.setdefault(r["run"], []).append(r[field])
    return [statistics.median(v) for _, v in sorted(by_run.items())], sum(len(v) for v in by_run.values())


def median(records, figure, contender, field="ms"):
    """The median across the runs of each run's median, and the number of measurements."""
    medians, n = run_medians(records, figure, contender, field)
    return (statistics.median(medians), n) if medians else (None, 0)


# The upgrade's steps as its log shows them: each step ends at the first line,
# after the step before it, that begins with its marker.
UPGRADE_STEPS = [
    ("start-up, rights check, recovery survey, package check", "The package check passed."),
    ("space check", "Building the new release in "),
    ("staged copy", None),   # up to the last payload file copied
    ("the new release's flush", "The new release is written to the disk."),
    ("stopping the earlier release, the mark", "Copied Uninstall\\setup.exe"),
    ("the swap", "The new release is in place: "),
    ("carrying the application's files", "Programs-list registration: "),
    ("describing the new release (registration, service, shortcuts)", "Shortcuts made."),
    ("removing the earlier release", "Removed: "),
    ("exit (to the log's last line)", "Exit code: "),
]


def log_lines(path):
    """(milliseconds since midnight, text) of each line of a setup log."""
    lines = []
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            m = re.match(r"\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d)\.(\d{3}) \[\d+\] (.*)", line.rstrip("\n"))
            if m:
                h, mi, sec, ms = (int(x) for x in m.groups()[:4])
                lines.append((((h * 60 + mi) * 60 + sec) * 1000 + ms, m.group(5)))
    return lines


def upgrade_steps(records):
    """Median milliseconds of each step of our upgrade, from the logs of the upgrade_steps runs."""
    steps = {}
    for r in records:
        if r.get("figure") != "upgrade_steps" or r.get("warmup") or not r.get("ok", True) or "log" not in r:
            continue
        path = r["raw"] + "." + r["log"]
        if not os.path.exists(path):
            continue
        lines = log_lines(path)
        if not lines:
            continue
        at, index = lines[0][0], 0
        for name, marker in UPGRADE_STEPS:
            if marker is None:
                copies = [i for i in range(index, len(lines)) if lines[i][1].startswith("Copied ")
                          and not lines[i][1].startswith("Copied Uninstall\\setup.exe")]
                end = copies[-1] if copies else None
            else:
                end = next((i for i in range(index, len(lines)) if lines[i][1].startswith(marker)), None)
            if end is None:
                continue
            steps.setdefault(name, []).append(lines[end][0] - at)
            at, index = lines[end][0], end + 1
        steps.setdefault("outside the log (process start and end)", []).append(
            r["ms"] - (lines[-1][0] - lines[0][0]))
    order = [name for name, _ in UPGRADE_STEPS] + ["outside the log (process start and end)"]
    return [{"step": name, "ms": statistics.median(steps[name]), "runs": len(steps[name])}
            for name in order if name in steps]


# Where the first window's time goes: the instants the clocked wizard and the
# driver mark (firstwindow_steps records, ms since CreateProcessW was called),
# and the name of the step between two of them.
WINDOW_STEPS = {
    ("start", "created"): "CreateProcessW until the process exists",
    ("created", "entry"): "loading: the program mapped, ntdll, kernel32 and the C runtime, to the entry point",
    ("entry", "library search begins"): "(to the library search)",
    ("library search begins", "library search ends"): "library search restricted, system libraries loaded by path",
    ("library search ends", "wWinMain"): "C runtime start, static objects",
    ("wWinMain", "virtualization begins"): "(to the virtualization switch)",
    ("virtualization begins", "virtualization ends"): "virtualization turned off (loads advapi32)",
    ("virtualization ends", "setup.ini begins"): "command line, own path, platform probes",
    ("setup.ini begins", "setup.ini ends"): "reading setup.ini",
    ("setup.ini ends", "guard begins"): "(to the guard)",
    ("guard begins", "guard ends"): "single-instance guard",
    ("guard ends", "package record begins"): "the log's opening lines (no log: only their look-ups)",
    ("package record begins", "package record ends"): "package record: read, setup.exe held and hashed",
    ("package record ends", "rights begin"): "(to the rights check)",
    ("rights begin", "rights end"): "rights check (loads advapi32)",
    ("rights end", "recovery begins"): "(to the recovery survey)",
    ("recovery begins", "recovery ends"): "recovery survey beside the install folder",
    ("recovery ends", "desktop check begins"): "(to the desktop check)",
    ("desktop check begins", "desktop check ends"): "desktop check (loads user32)",
    ("desktop check ends", "language library begins"): "(to the language library)",
    ("language library begins", "language library ends"): "language library",
    ("language library ends", "dialog begins"): "the dialog's object: its icon (the first drawing call: Wine's display driver starts)",
    ("dialog begins", "dialog ends"): "making the dialog: template, controls, skin, texts, region, layout",
    ("dialog ends", "shown"): "showing it",
    ("shown", "message loop"): "(to the message loop)",
    ("dialog ends", "message loop"): "(to the message loop)",
    ("message loop", "idle seen"): "to the driver's WaitForInputIdle return (Wine: at the first look for a message)",
    ("idle seen", "messages handled"): "first paint: the messages handled until the window is painted",
    ("message loop", "messages handled"): "first paint: the messages handled until the window is painted",
    ("messages handled", "idle seen"): "to the driver's WaitForInputIdle return",
    ("messages handled", "painted seen"): "until the driver has checked that the window is painted",
    ("idle seen", "painted seen"): "first paint, until the driver has checked that the window is painted",
}


def window_steps(records):
    """Median milliseconds of each step of our start-up to the first painted window, in order, from the
    clocked wizard's rounds; and the medians of what the dialog's making spends in a few calls."""
    rounds = {}
    for r in records:
        if r.get("figure") == "firstwindow_steps" and not r.get("warmup") and "ms" in r:
            rounds.setdefault((r["run"], r["round"]), []).append((r["ms"], r["at"]))
    steps, order = {}, []
    for marks in rounds.values():
        previous, at = "start", 0.0
        for ms, name in sorted(marks):
            step = WINDOW_STEPS.get((previous, name), f"{previous} to {name}")
            if step not in steps:
                order.append(step)
            steps.setdefault(step, []).append(ms - at)
            previous, at = name, ms
    within = {}
    for r in records:
        if r.get("figure") == "firstwindow_within" and not r.get("warmup"):
            within.setdefault(r["what"], []).append((r["ms"], r["calls"]))
    return ([{"step": name, "ms": statistics.median(steps[name]), "rounds": len(steps[name])} for name in order],
            [{"what": k, "ms": statistics.median(m for m, _ in v), "calls": statistics.median(c for _, c in v)}
             for k, v in within.items()])


def quartiles(values):
    """(first quartile, median, third quartile) of values."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[1], q[2]


def first_window_spread(records, per_run):
    """The spread of the first window: each contender's times over every measured round of every run
    (quartiles, minimum, maximum), the ratio's spread across the runs, and how many rounds each run took
    to make its own ratio steady (the cap said when reached)."""
    spread_of = {}
    for contender in ("ours", "peer"):
        for field in ("ms", "from_created_ms", "created_ms"):
            values = [r[field] for r in records if r.get("figure") == "firstwindow" and r.get("contender") == contender
                      and not r.get("warmup") and field in r]
            if values:
                q1, med, q3 = quartiles(values)
                spread_of.setdefault(contender, {})[field] = {"n": len(values), "q1": q1, "median": med, "q3": q3,
                                                              "min": min(values), "max": max(values)}
    repeats = [{"run": r["run"], "rounds": r["rounds"], "cap": r["cap"], "first_half": r["first_half"],
                "second_half": r["second_half"], "agreed": r["agreed"]}
               for r in records if r.get("figure") == "firstwindow_rounds"]
    agree = None if len(per_run) < 2 else max(per_run) - min(per_run) <= 0.1
    return {"contenders": spread_of, "per_run_ratio": per_run,
            "per_run_ratio_spread": (max(per_run) - min(per_run)) if per_run else None,
            "runs_agree_within_0.1": agree, "rounds": repeats,
            "cap_hit": any(not r["agreed"] for r in repeats)}



FLUSH_CALLS = ("fsync", "fdatasync", "syncfs", "sync", "sync_file_range")
FLUSH_FIGURES = [("install", "silent install"), ("upgrade", "upgrade 1.0 to 2.0"),
                 ("upgrade_data", "upgrade with the application's data"), ("uninstall", "uninstall")]


def trace_flushes(path):
    """(start, end) in host seconds of each completed flush call in a strace -f -ttt -T trace.
    A call another process interrupted has two lines: "<unfinished ...>", then "resumed"."""
    flushes, pending = [], {}
    call = re.compile(r"(\d+) +(\d+\.\d+) (?:(\w+)\(.*<unfinished \.\.\.>|<\.\.\. (\w+) resumed>.*<(\d+\.\d+)>"
                      r"|(\w+)\(.*<(\d+\.\d+)>)$")
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = call.match(line.rstrip("\n"))
            if not m:
                continue
            pid, at = m.group(1), float(m.group(2))
            if m.group(3):
                pending[pid] = at
            elif m.group(4) in FLUSH_CALLS and pid in pending:
                start = pending.pop(pid)
                flushes.append((start, start + float(m.group(5))))
            elif m.group(6) in FLUSH_CALLS:
                flushes.append((at, at + float(m.group(7))))
    return sorted(flushes)


def add_flush_figures(records, trace_paths):
    """Gives each record of a timed run its host flushes: flushes (how many), flush_ms (their time),
    flush_wait_ms (the union of their intervals: what the run waits on them) and flush_one_ms (the
    median time of one)."""
    for run, path in enumerate(trace_paths):
        if not os.path.exists(path):
            continue
        flushes = trace_flushes(path)
        for r in records:
            if r["run"] != run or "host_start" not in r or r.get("figure") not in dict(FLUSH_FIGURES):
                continue
            inside = [(a, b) for a, b in flushes if a >= r["host_start"] and b <= r["host_end"]]
            union, reach = 0.0, None
            for a, b in inside:
                if reach is None or a > reach:
                    union += b - a
                    reach = b
                elif b > reach:
                    union += b - reach
                    reach = b
            r["flushes"] = len(inside)
            r["flush_ms"] = 1000 * sum(b - a for a, b in inside)
            r["flush_wait_ms"] = 1000 * union
            r["flush_one_ms"] = 1000 * statistics.median(b - a for a, b in inside) if inside else 0.0
            r["flush_wait_per_one"] = union / statistics.median(b - a for a, b in inside) if inside else 0.0


def flush_rows(records, quick):
    """The host's flushes of each figure and contender: medians across the runs of each run's median."""
    rows = []
    for figure, title in FLUSH_FIGURES:
        contenders = sorted({r["contender"] for r in records if r.get("figure") == figure and "flushes" in r},
                            key=lambda c: (not c.startswith("ours"), c))
        for contender in contenders:
            row = {"figure": figure, "title": title, "contender": contender}
            for field in ("flushes", "flush_ms", "flush_wait_ms", "flush_one_ms", "flush_wait_per_one"):
                row[field], row["runs"] = median(records, figure, contender, field)
            if contender == "ours" and figure in ("install", "upgrade"):
                row["goal"] = "wait <= 3 x one flush"
                row["met"] = None if quick or row["flush_wait_per_one"] is None or row["flushes"] == 0 \
                    else row["flush_wait_per_one"] <= 3
            rows.append(row)
    return rows


def spread(records):
    """Every measured series with its size, median, minimum and maximum: how far to trust a median."""
    series = {}
    for r in records:
        if r.get("warmup") or "error" in r or not r.get("ok", True):
            continue
        for field in ("ms", "peak_kb", "process_ms", "folder_peak_kb", "disk_peak_kb", "flush_wait_ms"):
            if field in r:
                key = f"{r['figure']} / {r.get('contender', r.get('step', ''))} / {field}"
                series.setdefault(key, []).append(r[field])
    return {k: {"n": len(v), "median": statistics.median(v), "min": min(v), "max": max(v)}
            for k, v in series.items()}


def ratio(a, b):
    return a / b if a is not None and b not in (None, 0) else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--raw", required=True, action="append")
    parser.add_argument("--trace", action="append", default=[],
                        help="the host's trace of the flush calls of the run of the --raw before it")
    parser.add_argument("--stage", required=True)
    parser.add_argument("--json", required=True)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--map", help="the linker's map of setup.exe, for the size table")
    parser.add_argument("--i386", default="native",
                        help="how this machine ran 32-bit x86 programs: native, or the emulator's name")
    args = parser.parse_args()

    records = load(args.raw)
    add_flush_figures(records, args.trace)
    errors = [r for r in records if "error" in r]
    rows = []
    missing = []

    def row(figure, unit, ours=None, peer=None, floor=None, goal="", met=None, note="", runs=0, per_run=None,
            per_run_of="peer"):
        rows.append({"figure": figure, "unit": unit, "ours": ours, "peer": peer, "floor": floor,
                     "ours_per_peer": ratio(ours, peer), "ours_per_floor": ratio(ours, floor),
                     "goal": goal, "met": None if args.quick else met, "note": note, "runs": runs,
                     "per_run": per_run or [], "per_run_of": per_run_of})

    def per_run_ratios(figure, contender, other_figure, other):
        """The ratio of ours to the other contender in each run: its spread across the runs."""
        a, _ = run_medians(records, figure, contender)
        b, _ = run_medians(records, other_figure, other)
        return [x / y for x, y in zip(a, b) if y]

    # Silent install.
    ours, n = median(records, "install", "ours")
    peer, _ = median(records, "install", "peer")
    floor, _ = median(records, "install", "floor")
    if None in (ours, peer, floor):
        missing.append("silent install")
    row("silent install, wall time", "ms", ours, peer, floor, runs=n, note="floor: the bare copy only",
        per_run=per_run_ratios("install", "ours", "install", "peer"))
    floor2, _ = median(records, "install", "floor_registered")
    if floor2 is None:
        missing.append("silent install, second floor")
    met = None if None in (ours, floor2) else ours <= 1.1 * floor2
    row("silent install against the second floor", "ms", ours, peer, floor2,
        "<= 1.1 x second floor (native)", met, runs=n,
        per_run=per_run_ratios("install", "ours", "install", "floor_registered"), per_run_of="second floor",
        note="second floor: the bare copy, the eleven Programs-list values, the Run value and the three "
             "shortcuts, through the same platform calls; the goal is judged where 32-bit code runs natively")

    # Upgrade: the later release over the earlier, each contender over its own install.
    ours_up, n = median(records, "upgrade", "ours")
    peer_up, _ = median(records, "upgrade", "peer")
    if None in (ours_up, peer_up):
        missing.append("upgrade")
    met = None if None in (ours_up, peer_up) else ours_up <= peer_up
    row("upgrade 1.0 to 2.0, silent, wall time", "ms", ours_up, peer_up, goal="<= 1.0 x peer", met=met,
        runs=n, per_run=per_run_ratios("upgrade", "ours", "upgrade", "peer"), note="each over its own install of 1.0; the peer overwrites in place, ours builds 2.0 beside "
                     "1.0 and swaps by renames")
    ours_data, n = median(records, "upgrade_data", "ours")
    peer_data, _ = median(records, "upgrade_data", "peer")
    if None in (ours_data, peer_data):
        missing.append("upgrade with the application's data")
    met = None if None in (ours_data, peer_data) else ours_data <= peer_data
    row("upgrade with 100 MB of the application's data in the install folder", "ms", ours_data, peer_data,
        goal="<= 1.0 x peer", met=met, runs=n, per_run=per_run_ratios("upgrade_data", "ours", "upgrade_data", "peer"),
        note="ours moves the data into 2.0 by renames; the peer's overwrite leaves it where it is")
    up_mem, n = median(records, "upgrade_cost", "ours", "peak_kb")
    row("peak working set, upgrade", "KB", up_mem, runs=n)
    cost = {field: median(records, "upgrade_cost", "ours", field)[0]
            for field in ("folder_peak_kb", "folder_lasting_kb", "disk_peak_kb", "disk_lasting_kb", "release_kb")}
    n = median(records, "upgrade_cost", "ours", "folder_peak_kb")[1]
    if cost["folder_peak_kb"] is None or cost["disk_peak_kb"] is None:
        missing.append("disk space of the upgrade")
    release = f"release 2.0 is {cost['release_kb']:,.0f} KB" if cost["release_kb"] is not None else ""
    volume = "" if cost["disk_peak_kb"] is None else \
        f"; the volume's free space fell by {cost['disk_peak_kb']:,.0f} KB at the lowest and " \
        f"{cost['disk_lasting_kb']:,.0f} KB in all (this counts any other program writing to the volume too)"
    row("extra disk space at the upgrade's peak", "KB", cost["folder_peak_kb"], runs=n,
        note="" if cost["folder_peak_kb"] is None else
        f"the bytes in the install folder's parent, sampled every 2 ms, against those before the run; {release}; "
        f"{cost['folder_lasting_kb']:,.0f} KB more after the run{volume}")

    # Uninstall.
    gone, n = median(records, "uninstall", "ours (stand-in uninstaller)")
    ended, _ = median(records, "uninstall", "ours (stand-in uninstaller)", "process_ms")
    if gone is None:
        missing.append("uninstall")
    row("uninstall, start to install folder gone (stand-in uninstaller)", "ms", gone,
        note=f"its process ended after {ended:.0f} ms; the rest is the self-removal script" if ended else "",
        runs=n)
    wiz, n = median(records, "uninstall_wizard", "ours")
    wiz_seq, _ = median(records, "uninstall_wizard", "ours", "sequence_ms")
    wiz_status = {r.get("status") for r in records if r.get("figure") == "uninstall_wizard"}
    if wiz is None and wiz_status != {"no wizard"}:
        missing.append("uninstall with the wizard")
    row("uninstall with the wizard: Remove pressed to folder gone", "ms", wiz, runs=n,
        note="not measured yet (no wizard)" if wiz is None else
        f"last screen shown after {wiz_seq:.0f} ms; Finish pressed at once; the rest is the exit step "
        f"and the self-removal script")

    # First painted window.
    peer_window, n = median(records, "firstwindow", "peer")
    ours_window, ours_n = median(records, "firstwindow", "ours")
    ours_status = {r.get("status") for r in records if r.get("figure") == "firstwindow"
                   and r.get("contender") == "ours"}
    if peer_window is None:
        missing.append("first window of the peer")
    note = ""
    if ours_window is None:
        note = "ours: not measured yet (no wizard)" if ours_status <= {"ended without a window"} else \
            f"ours: no painted window ({', '.join(sorted(s for s in ours_status if s))})"
    met = None if None in (ours_window, peer_window) else ours_window <= 0.8 * peer_window
    window_per_run = per_run_ratios("firstwindow", "ours", "firstwindow", "peer")
    window_spread = first_window_spread(records, window_per_run)
    row("process start to first painted window", "ms", ours_window, peer_window,
        goal="<= 0.8 x peer", met=met, note=note, runs=n, per_run=window_per_run)

    # Sizes.
    ours_pe = pe_layout(os.path.join(args.stage, "payload", "setup.exe"))
    peer_pe = pe_layout(os.path.join(args.stage, "peer", "peer_setup.exe"))
    stub_pe = pe_layout(NSIS_STUB)
    payload_bytes = sum(os.path.getsize(os.path.join(d, f))
                        for d, _, files in os.walk(os.path.join(args.stage, "payload")) for f in files)
    row("installer as shipped", "bytes", ours_pe["file"] + (payload_bytes - ours_pe["file"]), peer_pe["file"],
        note=f"ours: setup.exe {ours_pe['file']} with its payload beside it, uncompressed; "
             f"peer: one file, compressed payload appended ({peer_pe['appended']} bytes)")
    row("setup.exe / peer stub, whole", "bytes", ours_pe["file"], peer_pe["image"],
        note=f"peer stub = its installer without the appended data; the package's stub file is "
             f"{stub_pe['file']} bytes")
    row("code and data without the pictures (all but .rsrc)", "bytes", ours_pe["code_data"], peer_pe["image"],
        goal="no growth without a feature",
        note=f"the peer stub's own code and data without .rsrc: {peer_pe['code_data']} bytes; see the size table "
             f"for where the bytes go")
    row("resources (.rsrc: pictures, icon, dialog)", "bytes", ours_pe["rsrc"], peer_pe["rsrc"])

    # Peak memory.
    mem = {c: median(records, "memory", c, "peak_kb") for c in ("ours", "peer", "floor")}
    if None in (m[0] for m in mem.values()):
        missing.append("peak memory")
    row("peak working set, silent install", "KB", mem["ours"][0], mem["peer"][0], mem["floor"][0],
        runs=mem["ours"][1])
    un_mem, n = median(records, "uninstall", "ours (stand-in uninstaller)", "peak_kb")
    row("peak working set, stand-in uninstaller", "KB", un_mem, runs=n)
    wiz_mem, n = median(records, "uninstall_wizard", "ours", "peak_kb")
    row("peak working set, uninstall wizard", "KB", wiz_mem, runs=n,
        note="" if wiz_mem is not None else "not measured yet (no wizard)")

    # Window region.
    region, n = median(records, "region", "ours")
    if region is None:
        missing.append("region")
    check = next((r for r in records if r.get("figure") == "region_check"), {})
    row("window region from bitmap 130 (CRegionBitmap::GetRegion)", "ms", region, goal=f"< {FRAME_MS:.1f} (one frame)",
        met=None if region is None else region < FRAME_MS, runs=n,
        note=(f"{check.get('rects', 0):.0f} rectangles over {check.get('width', 0):.0f} x {check.get('height', 0):.0f}"
              if check else ""))

    up = {c: median(records, "startup", c) for c in ("ours", "floor")}
    if up["ours"][0] is None:
        missing.append("start-up")
    row("start and end of a run that does nothing", "ms", up["ours"][0], floor=up["floor"][0], runs=up["ours"][1],
        note="ours: setup.exe s stopping at its instance guard (exit 1618), so loading and initialising its "
             "imports; floor: a program importing kernel32 and msvcrt only")

    noop, n = median(records, "noop", "empty process")
    row("start and end of an empty process (platform cost)", "ms", noop, runs=n)

    steps = {}
    for r in records:
        if r.get("figure") == "install_steps" and "step" in r and not r.get("warmup"):
            steps.setdefault(r["step"], []).append(r["ms"])
    step_rows = [{"step": k, "ms": statistics.median(v), "runs": len(v)} for k, v in steps.items()]
    whole = next((r["ms"] for r in step_rows if r["step"] == "whole process, start to end"), None)
    if whole is not None:
        covered = sum(r["ms"] for r in step_rows if r["step"] != "whole process, start to end")
        step_rows.append({"step": "the rest: process exit (whole less the steps)", "ms": whole - covered,
                          "runs": len(steps["whole process, start to end"])})
    if not step_rows:
        missing.append("install steps")

    sizes = None
    if args.map:
        sizes = size_table(args.map, ours_pe["sections"])
        if sizes["total"] != ours_pe["code_data"]:
            raise SystemExit(f"the size table adds up to {sizes['total']} bytes, setup.exe's code and data "
                             f"are {ours_pe['code_data']}")

    if not window_steps(records)[0]:
        missing.append("first window steps")
    up_steps = upgrade_steps(records)
    if not up_steps:
        missing.append("upgrade steps")

    result = {"mode": "quick" if args.quick else "full", "runs": len(args.raw),
              "i386": {"emulated": args.i386 != "native", "how": args.i386}, "rows": rows, "install_steps": step_rows,
              "upgrade_steps": up_steps,
              "flushes": flush_rows(records, args.quick) if args.trace else [],
              "first_window": dict(window_spread, steps=window_steps(records)[0], within=window_steps(records)[1]),
              "sizes": sizes,
              "spread": spread(records), "errors": [r["error"] for r in errors], "missing": missing}
    os.makedirs(os.path.dirname(os.path.abspath(args.json)), exist_ok=True)
    with open(args.json, "w", encoding="utf-8") as f:
        json.dump(result, f, indent=2)

    print_table(result)
    print(f"\n(written to {args.json})")
    if errors or missing:
        for e in errors:
            print(f"FAILED: {e['figure']}: {e['error']}", file=sys.stderr)
        for m in missing:
            print(f"NO MEASUREMENT: {m}", file=sys.stderr)
        return 1
    return 0


def fmt(value, unit):
    if value is None:
        return "-"
    if unit == "bytes" or unit == "KB":
        return f"{value:,.0f}"
    return f"{value:.1f}" if value >= 10 else f"{value:.2f}"


def count(value):
    return "-" if value is None else f"{value:.0f}"


def print_first_window(window):
    """The first window's spread, its repetitions, and where our start-up's time goes."""
    if window["contenders"]:
        print("\nThe first window's spread (every measured round of every run, ms): quartiles, minimum to maximum")
        for contender, fields in window["contenders"].items():
            for field, title in (("ms", "start to painted"), ("created_ms", "CreateProcessW to the process's creation"),
                                 ("from_created_ms", "the process's creation to painted")):
                f = fields.get(field)
                if f:
                    print(f"  {contender:<5} {title:<42} {f['q1']:7.1f} {f['median']:7.1f} {f['q3']:7.1f}   "
                          f"{f['min']:7.1f} to {f['max']:7.1f}  ({f['n']} rounds)")
    if window["per_run_ratio"]:
        agree = window["runs_agree_within_0.1"]
        print(f"  ratio in each run: " + ", ".join(f"{x:.2f}" for x in window["per_run_ratio"]) +
              ("" if agree is None else f" (spread {window['per_run_ratio_spread']:.2f}: the runs "
               + ("agree within 0.1)" if agree else "do NOT agree within 0.1)")))
    for r in window["rounds"]:
        print(f"  run {r['run'] + 1}: {r['rounds']:.0f} rounds, ratio over their first half {r['first_half']:.2f}, "
              f"second half {r['second_half']:.2f}: " +
              ("steady (within 0.1)" if r["agreed"] else f"CAP HIT ({r['cap']:.0f} rounds) before they agreed"))
    if window["steps"]:
        print("\nWhere our first window's time goes (the clocked wizard, medians of each step, ms since CreateProcessW):")
        total = 0.0
        for s in window["steps"]:
            total += s["ms"]
            print(f"  {s['step']:<84} {s['ms']:8.1f} {total:8.1f}")
        for w in window["within"]:
            print(f"    within the dialog's making: {w['what']:<40} {w['ms']:8.1f} ms ({w['calls']:.0f} calls)")


def print_table(result):
    quick = result["mode"] == "quick"
    print("\nBenchmark (medians" + (", QUICK MODE: one run each, no measurement)" if quick else
                                    f" across {result['runs']} run(s) of the medians of each run)"))
    header = f"{'figure':<56} {'unit':>5} {'ours':>11} {'peer':>11} {'floor':>11} {'ours/peer':>9} " \
             f"{'ours/floor':>10}  goal"
    print(header)
    print("-" * len(header))
    if result["i386"]["emulated"]:
        print(f"32-bit programs ran {result['i386']['how']}: the times are not comparable with a native run's;\n"
              "the ratios of this run still compare the contenders, which ran under the same conditions.")
    else:
        print("32-bit programs ran natively.")
    for r in result["rows"]:
        verdict = "" if r["met"] is None else (" met" if r["met"] else " MISSED")
        ratio_peer = f"{r['ours_per_peer']:.2f}" if r["ours_per_peer"] is not None else "-"
        ratio_floor = f"{r['ours_per_floor']:.2f}" if r["ours_per_floor"] is not None else "-"
        print(f"{r['figure'][:56]:<56} {r['unit']:>5} {fmt(r['ours'], r['unit']):>11} {fmt(r['peer'], r['unit']):>11} "
              f"{fmt(r['floor'], r['unit']):>11} {ratio_peer:>9} {ratio_floor:>10}  {r['goal']}{verdict}")
        if len(r["per_run"]) > 1:
            print(f"{'':<8}ours / {r['per_run_of']} in each run: " + ", ".join(f"{x:.2f}" for x in r["per_run"]) +
                  f" (spread {min(r['per_run']):.2f} to {max(r['per_run']):.2f})")
        if r["note"]:
            print(f"{'':<8}{r['note']}")
    if result["flushes"]:
        print("\nThe host's flushes (strace of the run's Wine processes; medians): how many, their time, the time"
              "\nthe run waits on them (the union of their intervals), one flush's time, and the wait in flushes")
        print(f"  {'figure':<38} {'contender':<28} {'flushes':>7} {'time ms':>8} {'wait ms':>8} {'one ms':>7} "
              f"{'wait/one':>8}  goal")
        for f in result["flushes"]:
            verdict = "" if f.get("met") is None else (" met" if f["met"] else " MISSED")
            print(f"  {f['title']:<38} {f['contender']:<28} {count(f['flushes']):>7} {fmt(f['flush_ms'], 'ms'):>8} "
                  f"{fmt(f['flush_wait_ms'], 'ms'):>8} {fmt(f['flush_one_ms'], 'ms'):>7} "
                  f"{fmt(f['flush_wait_per_one'], 'x'):>8}  {f.get('goal', '')}{verdict}")
    print_first_window(result["first_window"])
    if result["sizes"]:
        print_size_table(result["sizes"])
    if result["install_steps"]:
        print("\nWhere our silent install's time goes (install_steps.exe, medians):")
        for s in result["install_steps"]:
            print(f"  {s['step']:<45} {s['ms']:8.2f} ms")
    if result["upgrade_steps"]:
        print("\nWhere our upgrade's time goes (setup.exe's own log, medians):")
        for s in result["upgrade_steps"]:
            print(f"  {s['step']:<62} {s['ms']:8.1f} ms")


if __name__ == "__main__":
    sys.exit(main())
