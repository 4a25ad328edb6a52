#!/usr/bin/env python3
"""Writes the sample payload's data files: the seven translation files and
the application's skin images named in engine/release/image_files.txt.

usage: make_sample_files.py IMAGE_LIST APPLICATION_DIR
"""
import os
import struct
import subprocess
import sys
import zlib

# The real ImageMagick, not a wrapper earlier on PATH.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"

LANGUAGES = ["en", "ja", "zh_CN", "zh_TW", "de", "ko", "fr"]

# A small palette of skin colours; each image takes one by its position.
COLOURS = ["#2f4f8f", "#4a6fb5", "#6d8fd0", "#9fb4dc", "#c8d3ea", "#e9eef7",
           "#3c8d40", "#d9a21b", "#c0392b", "#5d6d7e"]


def write_translation(path, language):
    """A compact message catalogue: a header, then UTF-16 key/text pairs."""
    entries = [("Array", f"Array ({language})"), ("Disk", f"Disk ({language})"),
               ("Rebuild", f"Rebuild ({language})")]
    body = b"".join(struct.pack("<I", len(k.encode("utf-16-le"))) + k.encode("utf-16-le") +
                    struct.pack("<I", len(t.encode("utf-16-le"))) + t.encode("utf-16-le")
                    for k, t in entries)
    with open(path, "wb") as f:
        f.write(b"STRCAT1\0" + struct.pack("<II", len(entries), zlib.crc32(body)) + body)


def image_command(path, index):
    """A convert command drawing a small rounded skin element."""
    colour = COLOURS[index % len(COLOURS)]
    name = os.path.basename(path)
    size = 32 if name.startswith(("ui_", "frame_")) else 16
    if name.startswith("btn_"):
        size = 24
    return [CONVERT, "-size", f"{size}x{size}", "xc:none", "-fill", colour,
            "-draw", f"roundrectangle 1,1 {size - 2},{size - 2} 4,4",
            "-fill", "#ffffff", "-draw", f"circle {size // 2},{size // 2} {size // 2},{size // 2 + size // 5}",
            path]


def main():
    image_list, app_dir = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(app_dir, "Translations"), exist_ok=True)
    os.makedirs(os.path.join(app_dir, "Images"), exist_ok=True)
    for language in LANGUAGES:
        write_translation(os.path.join(app_dir, "Translations", f"Tolvane_{language}.qm"), language)

    with open(image_list, encoding="utf-8") as f:
        names = [line.strip() for line in f if line.startswith("Images\\")]
    for index, name in enumerate(names):
        path = os.path.join(app_dir, *name.split("\\"))
        subprocess.run(image_command(path, index), check=True)


if __name__ == "__main__":
    main()
