#!/usr/bin/env python3
"""Renders a score to MP3: Python synthesis, finished by sox (repeatable mode) and encoded by lame."""
import argparse
import os
import struct
import subprocess
import sys
import tomllib
import wave

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velgen import synth  # noqa: E402


def write_wav(path, sr, left, right, repeat=1):
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right), 1e-9)
    k = 0.7 * 32767 / peak
    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<hh", int(l * k), int(r * k))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(sr)
        w.writeframes(bytes(frames) * repeat)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("score")
    ap.add_argument("output")
    ap.add_argument("--sox", default="sox")
    ap.add_argument("--lame", default="lame")
    ap.add_argument("--work", default=None, help="folder for intermediate files")
    args = ap.parse_args()
    with open(args.score, "rb") as f:
        score = tomllib.load(f)
    sr, left, right = synth.render(score)
    stem = os.path.splitext(os.path.basename(args.output))[0]
    work = args.work or os.path.dirname(os.path.abspath(args.output))
    os.makedirs(work, exist_ok=True)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    dry, wet = os.path.join(work, stem + ".dry.wav"), os.path.join(work, stem + ".wet.wav")
    loop = score.get("loop", False)
    # A loop is effected twice over and its second half kept, so that the reverb's tail from the
    # end runs on into the start: the seam is then inaudible.
    write_wav(dry, sr, left, right, repeat=2 if loop else 1)
    effects = [str(e) for e in score.get("effects", [])]
    if loop:
        effects += ["trim", "%ds" % len(left), "%ds" % len(left)]
    out_rate = score.get("out_rate", 44100)
    cmd = [args.sox, "-R", "-V1", dry, "-r", str(out_rate), wet] + effects + ["rate", "-v", str(out_rate),
                                                                            "gain", "-n", str(score.get("peak_db", -1.5))]
    subprocess.run(cmd, check=True)
    tmp = args.output + ".tmp"
    subprocess.run([args.lame, "--silent", "-q", "2", "--resample", "44.1", "-b", str(score.get("bitrate", 128)), wet, tmp], check=True)
    os.replace(tmp, args.output)
    for path in (dry, wet):
        os.remove(path)


if __name__ == "__main__":
    main()
