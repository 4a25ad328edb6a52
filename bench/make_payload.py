#!/usr/bin/env python3
"""Makes the benchmark payload: the sample package in the source layout,
with the application's program grown to the size of a real release; and,
with --peer, the peer installer of that payload.

usage: make_payload.py PACKAGE_DIR OUT_DIR [--app-mb N] [--version V --seed N]
                       [--peer NSI_SCRIPT INSTALLER]

--version and --seed make a later release of the same package for the
upgrade figure: setup.ini names version V, and the application's padding
comes from another seed, so that its file really differs.

The sample application is a few kilobytes; a real one is a few megabytes, and
the copy and the peer's decompression scale with it. The program is padded
with appended data (Windows loads only the image the headers describe, so the
program still runs). The padding is built to compress like a program does:
stretches of random bytes (already-compressed resources), stretches drawn from
a small vocabulary of short sequences (code and tables), and zero runs
(section alignment); deflate keeps a little under half of it.
"""
import argparse
import configparser
import os
import random
import shutil
import subprocess
import sys
import zlib

BLOCK = 64 * 1024


def padding(size, seed=8):
    rng = random.Random(seed)
    vocabulary = [bytes(rng.randrange(256) for _ in range(rng.randrange(3, 9))) for _ in range(256)]
    out = bytearray()
    while len(out) < size:
        kind = rng.random()
        if kind < 0.25:
            out += rng.randbytes(BLOCK)
        elif kind < 0.85:
            block = bytearray()
            while len(block) < BLOCK:
                block += vocabulary[rng.randrange(len(vocabulary))]
            out += block[:BLOCK]
        else:
            out += bytes(BLOCK)
    return bytes(out[:size])


def set_ini_value(path, section, key, value):
    """Rewrites one key of setup.ini, keeping the file's other lines."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    current, done = None, False
    for i, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            current = stripped[1:-1]
        elif current == section and stripped.split("=", 1)[0].strip().lower() == key.lower():
            lines[i] = f"{key}={value}"
            done = True
    if not done:
        raise SystemExit(f"{path}: no {key} in [{section}]")
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("package")
    parser.add_argument("out")
    parser.add_argument("--app-mb", type=float, default=4.0)
    parser.add_argument("--version", help="the release's version in setup.ini (default: the package's)")
    parser.add_argument("--seed", type=int, default=8, help="seed of the application's padding")
    parser.add_argument("--peer", nargs=2, metavar=("NSI_SCRIPT", "INSTALLER"))
    parser.add_argument("--setup", help="the program to carry as setup.exe (default: the build's setup.exe)")
    args = parser.parse_args()

    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    shutil.copytree(args.package, args.out)

    ini = os.path.join(args.out, "setup.ini")
    set_ini_value(ini, "Customized_Setting", "LaunchAPInSilentMode", "0")
    if args.version:
        set_ini_value(ini, "Startup", "Version", args.version)
    config = configparser.ConfigParser()
    config.read(ini, encoding="utf-8")
    app = os.path.join(args.out, "Application", config["Customized_Setting"]["APPFileName"])

    size = int(args.app_mb * 1024 * 1024)
    pad = padding(max(0, size - os.path.getsize(app)), args.seed)
    with open(app, "ab") as f:
        f.write(pad)

    # Its own record, as a release of this payload carries: the benchmark
    # measures setup.exe with the check a release makes. The record goes into
    # the build's setup.exe (beside the package folder), whose slot is empty.
    built = args.setup or os.path.join(os.path.dirname(os.path.abspath(args.package)), "setup.exe")
    shutil.copyfile(built, os.path.join(args.out, "setup.exe"))
    writer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "package_record.py")
    subprocess.run([sys.executable, writer, "write", args.out], check=True)

    images = os.listdir(os.path.join(args.out, "Application", "Images"))
    if len(images) != 109:
        raise SystemExit(f"the payload has {len(images)} images, not 109")
    ratio = len(zlib.compress(pad, 6)) / max(1, len(pad))
    print(f"benchmark payload in {args.out}: application {os.path.getsize(app)} bytes "
          f"(padding deflates to {ratio:.0%}), {len(images)} images, "
          f"version {config['Startup']['Version']}")

    if args.peer:
        # The peer gets the values our setup.ini gives setup.exe.
        script, installer = args.peer
        os.makedirs(os.path.dirname(os.path.abspath(installer)), exist_ok=True)
        values = {
            "PAYLOAD": os.path.abspath(args.out),
            "OUTFILE": os.path.abspath(installer),
            "APP_NAME": config["Startup"]["AppName"],
            "APP_EXE": config["Customized_Setting"]["APPFileName"],
            "FOLDER": config["Customized_Setting"]["APPFolderName"],
            "PUBLISHER": config["Startup"]["CompanyName"],
            "VERSION": config["Startup"]["Version"],
        }
        command = ["makensis", "-V2"] + [f"-D{k}={v}" for k, v in values.items()] + [script]
        subprocess.run(command, check=True)
        print(f"peer installer {installer}: {os.path.getsize(installer)} bytes")


if __name__ == "__main__":
    sys.exit(main())
