#!/usr/bin/env python3
"""Offline contact sheet of a generated model: bind pose from four sides, then frames of every clip.

A small software rasteriser (orthographic, nearest-texel, Lambert light); for looking at the art, not
part of the build.
"""
import argparse
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from velgen import gltf, png  # noqa: E402

CELL = 128


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def trs(t, r, s):
    x, y, z, w = r
    m = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), t[0]],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), t[1]],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), t[2]],
         [0, 0, 0, 1]]
    for i in range(3):
        for j in range(3):
            m[i][j] *= s[j]
    return m


def sample(doc, blob, anim, t):
    """Returns {node: {path: value}} of an animation at time t (linear, quaternions nlerped)."""
    out = {}
    for ch in anim["channels"]:
        smp = anim["samplers"][ch["sampler"]]
        times = gltf.read_accessor(doc, blob, smp["input"])
        vals = gltf.read_accessor(doc, blob, smp["output"])
        t = min(max(t, times[0]), times[-1])
        i = 0
        while i + 1 < len(times) - 1 and times[i + 1] < t:
            i += 1
        j = min(i + 1, len(times) - 1)
        f = 0 if times[j] == times[i] else (t - times[i]) / (times[j] - times[i])
        v = [a + (b - a) * f for a, b in zip(vals[i], vals[j])]
        if ch["target"]["path"] == "rotation":
            n = math.sqrt(sum(c * c for c in v)) or 1
            v = [c / n for c in v]
        out.setdefault(ch["target"]["node"], {})[ch["target"]["path"]] = v
    return out


def world_matrices(doc, pose):
    nodes = doc["nodes"]
    mats = {}

    def walk(i, parent):
        n = nodes[i]
        p = pose.get(i, {})
        local = trs(p.get("translation", n.get("translation", [0, 0, 0])),
                    p.get("rotation", n.get("rotation", [0, 0, 0, 1])),
                    p.get("scale", n.get("scale", [1, 1, 1])))
        mats[i] = mat_mul(parent, local)
        for c in n.get("children", []):
            walk(c, mats[i])
    ident = [[1 if i == j else 0 for j in range(4)] for i in range(4)]
    for root in doc["scenes"][0]["nodes"]:
        walk(root, ident)
    return mats


class Model:
    def __init__(self, data):
        self.doc, self.blob = gltf.read(data)
        d, b = self.doc, self.blob
        self.prims = []
        for ni, node in enumerate(d["nodes"]):
            if "mesh" not in node:
                continue
            for prim in d["meshes"][node["mesh"]]["primitives"]:
                a = prim["attributes"]
                mat = d["materials"][prim["material"]]
                pbr = mat.get("pbrMetallicRoughness", {})
                tex = None
                if "baseColorTexture" in pbr:
                    src = d["textures"][pbr["baseColorTexture"]["index"]]["source"]
                    tex = png.decode_rgba(gltf.read_image(d, b, src))
                color = [int(255 * (c ** (1 / 2.2))) for c in pbr.get("baseColorFactor", [1, 1, 1, 1])[:3]]
                self.prims.append({
                    "node": ni, "pos": gltf.read_accessor(d, b, a["POSITION"]),
                    "nor": gltf.read_accessor(d, b, a["NORMAL"]),
                    "uv": gltf.read_accessor(d, b, a["TEXCOORD_0"]) if "TEXCOORD_0" in a else None,
                    "joints": gltf.read_accessor(d, b, a["JOINTS_0"]) if "JOINTS_0" in a else None,
                    "idx": gltf.read_accessor(d, b, prim["indices"]), "tex": tex, "color": color,
                    "skin": node.get("skin")})

    def posed(self, anim, t):
        pose = sample(self.doc, self.blob, self.doc["animations"][anim], t) if anim is not None else {}
        mats = world_matrices(self.doc, pose)
        out = []
        for p in self.prims:
            if p["skin"] is not None:
                skin = self.doc["skins"][p["skin"]]
                ibm = gltf.read_accessor(self.doc, self.blob, skin["inverseBindMatrices"])
                jm = []
                for k, j in enumerate(skin["joints"]):
                    inv = [[ibm[k][c * 4 + r] for c in range(4)] for r in range(4)]
                    jm.append(mat_mul(mats[j], inv))
            verts, norms = [], []
            for vi, v in enumerate(p["pos"]):
                m = jm[p["joints"][vi][0]] if p["skin"] is not None else mats[p["node"]]
                verts.append([sum(m[r][c] * (list(v) + [1])[c] for c in range(4)) for r in range(3)])
                n = p["nor"][vi]
                norms.append([sum(m[r][c] * n[c] for c in range(3)) for r in range(3)])
            out.append((p, verts, norms))
        return out


def render(img, w, ox, oy, posed, yaw, pitch=0.25, scale=80.0, cy=0.6):
    zbuf = {}
    cyw, syw, cp, sp = math.cos(yaw), math.sin(yaw), math.cos(pitch), math.sin(pitch)
    light = (0.4, 0.8, -0.45)
    ln = math.sqrt(sum(c * c for c in light))
    light = [c / ln for c in light]

    def view(v):
        x = v[0] * cyw + v[2] * syw
        z = -v[0] * syw + v[2] * cyw
        y = v[1] - cy
        y, z = y * cp - z * sp, y * sp + z * cp
        return (CELL / 2 - x * scale, CELL * 0.55 - y * scale, z)
    for p, verts, norms in posed:
        sv = [view(v) for v in verts]
        idx = p["idx"]
        for t in range(0, len(idx), 3):
            a, b, c = idx[t], idx[t + 1], idx[t + 2]
            (x0, y0, z0), (x1, y1, z1), (x2, y2, z2) = sv[a], sv[b], sv[c]
            area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
            if area >= 0:  # back face (screen y grows downwards)
                continue
            n = norms[a]
            nl = math.sqrt(sum(q * q for q in n)) or 1
            lam = 0.45 + 0.65 * max(0.0, sum(n[k] / nl * light[k] for k in range(3)))
            minx, maxx = max(0, int(min(x0, x1, x2))), min(CELL - 1, int(max(x0, x1, x2)) + 1)
            miny, maxy = max(0, int(min(y0, y1, y2))), min(CELL - 1, int(max(y0, y1, y2)) + 1)
            uv = p["uv"]
            for py in range(miny, maxy + 1):
                for px in range(minx, maxx + 1):
                    fx, fy = px + 0.5, py + 0.5
                    w0 = ((x1 - fx) * (y2 - fy) - (x2 - fx) * (y1 - fy)) / area
                    w1 = ((x2 - fx) * (y0 - fy) - (x0 - fx) * (y2 - fy)) / area
                    w2 = 1 - w0 - w1
                    if w0 < 0 or w1 < 0 or w2 < 0:
                        continue
                    z = w0 * z0 + w1 * z1 + w2 * z2
                    key = (px, py)
                    if key in zbuf and zbuf[key] <= z:
                        continue
                    zbuf[key] = z
                    if uv is not None and p["tex"] is not None:
                        tw, th, tp = p["tex"]
                        u = w0 * uv[a][0] + w1 * uv[b][0] + w2 * uv[c][0]
                        v = w0 * uv[a][1] + w1 * uv[b][1] + w2 * uv[c][1]
                        tx, ty = min(tw - 1, max(0, int(u * tw))), min(th - 1, max(0, int(v * th)))
                        col = tp[(ty * tw + tx) * 4:(ty * tw + tx) * 4 + 3]
                    else:
                        col = p["color"]
                    o = ((oy + py) * w + ox + px) * 4
                    img[o:o + 4] = bytes([min(255, int(col[0] * lam)), min(255, int(col[1] * lam)),
                                          min(255, int(col[2] * lam)), 255])


def lineup(args):
    models = []
    for path in args.model:
        with open(path, "rb") as f:
            models.append(Model(f.read()))
    cols = 2 * len(models)
    w, h = cols * CELL, CELL
    img = bytearray(b"\x30\x34\x3c\xff" * (w * h))
    for i, m in enumerate(models):
        idle = len(m.doc.get("animations", [])) - 1
        posed = m.posed(idle if idle >= 0 else None, 0.0)
        render(img, w, 2 * i * CELL, 0, posed, 0.0, scale=args.scale, cy=args.cy)
        render(img, w, (2 * i + 1) * CELL, 0, posed, 0.7, scale=args.scale, cy=args.cy)
    with open(args.output, "wb") as f:
        f.write(png.encode_rgba(w, h, img))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("model", nargs="+", help="one model, or several with --lineup")
    ap.add_argument("output")
    ap.add_argument("--scale", type=float, default=80.0)
    ap.add_argument("--cy", type=float, default=0.6)
    ap.add_argument("--cell", type=int, default=128, help="pixels per picture")
    ap.add_argument("--poses-only", action="store_true", help="only the four views of the bind pose")
    ap.add_argument("--lineup", action="store_true", help="front and three-quarter view of every model given")
    args = ap.parse_args()
    global CELL
    CELL = args.cell
    if args.lineup:
        return lineup(args)
    with open(args.model[0], "rb") as f:
        m = Model(f.read())
    anims = m.doc.get("animations", [])
    if args.poses_only:
        anims = []
    cols, rows = 5, 1 + len(anims)
    w, h = cols * CELL, rows * CELL
    img = bytearray(b"\x30\x34\x3c\xff" * (w * h))
    posed = m.posed(None, 0)
    # front (the face), right side, back, three-quarter, top-ish
    for i, yaw in enumerate((0.0, math.pi / 2, math.pi, 0.6, -2.4)):
        render(img, w, i * CELL, 0, posed, yaw, scale=args.scale, cy=args.cy)
    for r, anim in enumerate(anims):
        times = gltf.read_accessor(m.doc, m.blob, anim["samplers"][0]["input"])
        dur = times[-1]
        for i in range(cols):
            render(img, w, i * CELL, (r + 1) * CELL, m.posed(r, dur * i / (cols - 1)), 0.9,
                   scale=args.scale, cy=args.cy)
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "wb") as f:
        f.write(png.encode_rgba(w, h, img))


if __name__ == "__main__":
    main()
