#!/usr/bin/env python3
"""Paints the interface images, the cogwheel's SVG source and the program icon from one description."""
import argparse
import os
import struct
import sys
import tomllib

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velgen import png, vector  # noqa: E402


def write(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def ico(images):
    """images: [(side, png bytes)]; PNG-compressed entries are valid from 16 to 256 pixels."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for side, data in images:
        entries += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return head + entries + blobs


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("description")
    ap.add_argument("outdir")
    args = ap.parse_args()
    with open(args.description, "rb") as f:
        desc = tomllib.load(f)
    for name, entry in desc.items():
        design = entry.get("design", 128)
        shapes = entry["shapes"]
        if "icon_sizes" in entry:
            images = [(side, png.encode_rgba(side, side, vector.render(shapes, design, side)))
                      for side in entry["icon_sizes"]]
            write(os.path.join(args.outdir, name + ".ico"), ico(images))
            continue
        side = entry.get("size", design)
        write(os.path.join(args.outdir, name + ".png"), png.encode_rgba(side, side, vector.render(shapes, design, side)))
        if entry.get("svg"):
            write(os.path.join(args.outdir, name + ".svg"), vector.svg(shapes, design))


if __name__ == "__main__":
    main()
