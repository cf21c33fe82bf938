#!/usr/bin/env python3
"""Writes one model (.glb or .gltf) and optionally its skin PNG from a box-model description."""
import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velgen import model  # noqa: E402


def write(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("description")
    parser.add_argument("output", help="model file; .glb or .gltf chooses the form")
    parser.add_argument("--skin", help="also write the skin texture here")
    args = parser.parse_args()
    desc = model.load(args.description)
    name = os.path.splitext(os.path.basename(args.output))[0]
    as_gltf = args.output.endswith(".gltf")
    if as_gltf:
        desc["format"] = "gltf"
    doc, png = model.build(desc, name)
    write(args.output, doc.gltf() if as_gltf else doc.glb())
    if args.skin:
        if png is None:
            sys.exit("%s has no texture to write as a skin" % args.description)
        write(args.skin, png)


if __name__ == "__main__":
    main()
