"""Turns a box-model description (TOML) into a glTF document with a skin image, skeleton and clips."""
import math
import tomllib

from . import gltf, paint, rig
from .png import encode_rgba

# Each face: outward normal, viewer's right and viewer's down (right x down = -normal), and which box
# dimensions span it (u, v).
FACES = (
    ("front", (0, 0, -1), (-1, 0, 0), (0, -1, 0), (0, 1)),
    ("back", (0, 0, 1), (1, 0, 0), (0, -1, 0), (0, 1)),
    ("right", (1, 0, 0), (0, 0, -1), (0, -1, 0), (2, 1)),
    ("left", (-1, 0, 0), (0, 0, 1), (0, -1, 0), (2, 1)),
    ("top", (0, 1, 0), (1, 0, 0), (0, 0, 1), (0, 2)),
    ("bottom", (0, -1, 0), (1, 0, 0), (0, 0, -1), (0, 2)),
)


def load(path):
    with open(path, "rb") as f:
        return tomllib.load(f)


def _rot_matrix(deg):
    rx, ry, rz = (math.radians(a) for a in deg)
    cx, sx, cy, sy, cz, sz = math.cos(rx), math.sin(rx), math.cos(ry), math.sin(ry), math.cos(rz), math.sin(rz)
    mx = ((1, 0, 0), (0, cx, -sx), (0, sx, cx))
    my = ((cy, 0, sy), (0, 1, 0), (-sy, 0, cy))
    mz = ((cz, -sz, 0), (sz, cz, 0), (0, 0, 1))

    def mul(a, b):
        return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    return mul(mz, mul(my, mx))


def _apply(m, v):
    return tuple(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] for i in range(3))


def quat(deg):
    """Quaternion (x, y, z, w) rotating about X, then Y, then Z."""
    hx, hy, hz = (math.radians(a) / 2 for a in deg)
    qx = (math.sin(hx), 0, 0, math.cos(hx))
    qy = (0, math.sin(hy), 0, math.cos(hy))
    qz = (0, 0, math.sin(hz), math.cos(hz))

    def mul(a, b):
        ax, ay, az, aw = a
        bx, by, bz, bw = b
        return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)
    return mul(qz, mul(qy, qx))


def _colors(desc):
    return {name: paint.hex_rgb(value) for name, value in desc.get("colors", {}).items()}


def expand_boxes(desc):
    """Resolves colours and mirrored copies; returns a list of box dicts."""
    colors = _colors(desc)
    out = []
    for entry in desc.get("shape", {}).get("boxes", []):
        if "size" not in entry or ("at" not in entry and "from" not in entry):
            raise ValueError("box needs size and at (or from): %r" % entry)
        box = dict(entry)
        size = tuple(float(s) for s in entry["size"])
        if "from" in entry:
            box["at"] = tuple(float(a) + s / 2 for a, s in zip(entry["from"], size))
        box["at"] = tuple(float(a) for a in box["at"])
        box["size"] = size
        color = entry.get("color", "#ff00ff")
        if color.startswith("#"):
            box["rgb"] = paint.hex_rgb(color)
        elif color in colors:
            box["rgb"] = colors[color]
        else:
            raise ValueError("unknown colour %s" % color)
        box["colorname"] = color
        box.setdefault("bone", "root")
        box["rot"] = tuple(float(r) for r in entry.get("rot", (0, 0, 0)))
        unknown = set(entry.get("faces", ())) - {f[0] for f in FACES}
        if unknown:
            raise ValueError("unknown faces %s: %r" % (sorted(unknown), entry))
        out.append(box)
        if entry.get("mirror"):
            m = dict(box)
            m["at"] = (-box["at"][0], box["at"][1], box["at"][2])
            m["rot"] = (box["rot"][0], -box["rot"][1], -box["rot"][2])
            if "pivot" in box:
                m["pivot"] = (-float(box["pivot"][0]), box["pivot"][1], box["pivot"][2])
            b = box["bone"]
            m["bone"] = b[:-2] + "_l" if b.endswith("_r") else (b[:-2] + "_r" if b.endswith("_l") else b)
            out.append(m)
    return out, colors


def _tiles(box):
    w, h, d = (max(1, int(round(s))) for s in box["size"])
    # A box's unwrap: top and bottom in the first row, the four sides below.
    return w, h, d, 2 * (w + d), d + h


def _face_size(face, w, h, d):
    return {"front": (w, h), "back": (w, h), "right": (d, h), "left": (d, h), "top": (w, d), "bottom": (w, d)}[face]


def _placement(box):
    """The box's centre and rotation matrix in model pixels."""
    m = _rot_matrix(box["rot"])
    center = box["at"]
    if "pivot" in box:  # turn about a grip point instead of the box centre
        pv = [float(c) for c in box["pivot"]]
        off = _apply(m, [center[k] - pv[k] for k in range(3)])
        center = tuple(pv[k] + off[k] for k in range(3))
    return center, m


def atlas_size(boxes):
    """The size a plain shelf packing of every box's unwrap takes: the skins keep it, and with it the
    proportions of the portraits on the cards."""
    sizes = [_tiles(b) for b in boxes]
    order = sorted(range(len(boxes)), key=lambda i: (not boxes[i].get("decal", "").startswith(("face", "eyes", "visor", "goggles")),
                                                     -sizes[i][4], -sizes[i][3], i))
    best = None
    for width in (32, 64, 128, 256, 512):
        if any(s[3] > width for s in sizes):
            continue
        x, y, shelf = 0, 0, 0
        for i in order:
            rw, rh = sizes[i][3], sizes[i][4]
            if x + rw > width:
                x, y, shelf = 0, y + shelf, 0
            x += rw
            shelf = max(shelf, rh)
        height = -(-(y + shelf) // 8) * 8  # no need for powers of two: nearest texels, no mipmaps
        key = (width * height, max(width, height))
        if best is None or key < best[0]:
            best = (key, width, height)
    return best[1], best[2]


# Front-view samples sit 0.3 model pixel past a pixel line, off the half and quarter lines that box edges fall on.
_SAMPLE_OFFSET = 0.3
# In the front view a face seen edge-on is darkened to this, one facing the viewer not at all: the figure shows
# its shape.
_SIDE_SHADE = 0.7


def _ray_hit(box, center, m, x, y):
    """Where the ray from the viewer (at -Z) through (x, y) enters the box: (depth, face, su, sv, facing) or None."""
    rel = (x - center[0], y - center[1], -1e4 - center[2])
    o = [sum(m[k][i] * rel[k] for k in range(3)) for i in range(3)]  # into the box frame: transpose
    d = [m[2][i] for i in range(3)]
    half = [s / 2 for s in box["size"]]
    near, far, axis, sign = -1e18, 1e18, None, 0
    for k in range(3):
        if abs(d[k]) < 1e-12:
            if abs(o[k]) > half[k]:
                return None
            continue
        t1, t2 = (-half[k] - o[k]) / d[k], (half[k] - o[k]) / d[k]
        if min(t1, t2) > near:
            near, axis, sign = min(t1, t2), k, (-1 if d[k] > 0 else 1)
        far = min(far, max(t1, t2))
    if axis is None or near > far:
        return None
    normal = [0, 0, 0]
    normal[axis] = sign
    face, _, right, down, (iu, iv) = next(f for f in FACES if list(f[1]) == normal)
    hit = [o[k] + near * d[k] for k in range(3)]
    su = sum(hit[k] * right[k] for k in range(3)) / half[iu] if half[iu] else 0.0
    sv = sum(hit[k] * down[k] for k in range(3)) / half[iv] if half[iv] else 0.0
    facing = -sum(m[2][k] * normal[k] for k in range(3))
    return near, face, su, sv, facing


def front_view(boxes, tiles):
    """The figure as the viewer in front of it sees it, one texel to a model pixel.

    Returns (width, height, pixels, hits): pixels row by row as RGBA tuples or None, and hits the
    (box, face, u, v) texel each pixel shows. Column 0 is the viewer's left, the figure's right (+X)."""
    lo, hi = [1e18, 1e18], [-1e18, -1e18]
    placed = [_placement(b) for b in boxes]
    for box, (center, m) in zip(boxes, placed):
        half = [s / 2 for s in box["size"]]
        for corner in range(8):
            local = [half[k] * (1 if corner >> k & 1 else -1) for k in range(3)]
            p = _apply(m, local)
            for k in range(2):
                lo[k], hi[k] = min(lo[k], center[k] + p[k]), max(hi[k], center[k] + p[k])
    x0, y0 = math.ceil(hi[0] - 1e-9), math.ceil(hi[1] - 1e-9)
    width, height = max(1, x0 - math.floor(lo[0] + 1e-9)), max(1, y0 - math.floor(lo[1] + 1e-9))
    pixels, hits = [None] * (width * height), [None] * (width * height)
    for row in range(height):
        for col in range(width):
            x, y = x0 - col - _SAMPLE_OFFSET, y0 - row - _SAMPLE_OFFSET
            best = None
            for i, (box, (center, m)) in enumerate(zip(boxes, placed)):
                hit = _ray_hit(box, center, m, x, y)
                if hit and (best is None or hit[0] < best[0][0]):
                    best = (hit, i)
            if best is None:
                continue
            (_, face, su, sv, facing), i = best
            tw, th = _face_size(face, *_tiles(boxes[i])[:3])
            u = min(tw - 1, max(0, int((su + 1) / 2 * tw)))
            v = min(th - 1, max(0, int((sv + 1) / 2 * th)))
            f = _SIDE_SHADE + (1 - _SIDE_SHADE) * max(0.0, min(1.0, facing))
            pixels[row * width + col] = paint.shade(tiles[(i, face)][v][u], f) + (255,)
            hits[row * width + col] = (i, face, u, v)
    return width, height, pixels, hits


def _faces_in_place(boxes, width, height, hits):
    """The faces the front view shows whole, texel for pixel: {(box, face): (col, row)} of their first texel."""
    first = {}
    for p, hit in enumerate(hits):
        if hit and hit[2] == 0 and hit[3] == 0:
            first.setdefault(hit[:2], (p % width, p // width))
    out = {}
    for (i, face), (c0, r0) in first.items():
        tw, th = _face_size(face, *_tiles(boxes[i])[:3])
        if c0 + tw <= width and r0 + th <= height and all(
                hits[(r0 + v) * width + c0 + u] == (i, face, u, v) for v in range(th) for u in range(tw)):
            out[(i, face)] = (c0, r0)
    return out


class _Sheet:
    """Occupied texels of the skin, one integer bit mask per row."""

    def __init__(self, width, height):
        self.width, self.height, self.rows = width, height, [0] * height

    def take(self, x, y, w, h, pad):
        x0, x1 = max(0, x - pad), min(self.width, x + w + pad)
        mask = ((1 << (x1 - x0)) - 1) << x0
        for r in range(max(0, y - pad), min(self.height, y + h + pad)):
            self.rows[r] |= mask

    def find(self, w, h):
        """The first free place for a w by h rectangle, row by row, or None."""
        if w > self.width or h > self.height:
            return None
        full = (1 << self.width) - 1
        starts = (1 << (self.width - w + 1)) - 1
        for y in range(self.height - h + 1):
            band = 0
            for r in range(y, y + h):
                band |= self.rows[r]
            free = ~band & full
            runs = free
            for k in range(1, w):
                runs &= free >> k
            runs &= starts
            if runs:
                return (runs & -runs).bit_length() - 1, y
        return None


def _layout(boxes, size, figure_size, in_place, margin, gap, centred):
    """Places the figure and every face not in it; returns (figure origin, {(box, face): (x, y)}) or None."""
    width, height = size
    fw, fh = figure_size
    if fw + 2 * margin > width or fh + 2 * margin > height:
        return None
    fx, fy = ((width - fw) // 2, (height - fh) // 2) if centred else (margin, margin)
    sheet = _Sheet(width, height)
    sheet.take(fx, fy, fw, fh, margin)
    regions = {key: (fx + c, fy + r) for key, (c, r) in in_place.items()}
    rest = []
    for i, box in enumerate(boxes):
        for face, *_ in FACES:
            if (i, face) not in in_place:
                rest.append((_face_size(face, *_tiles(box)[:3]), i, face))
    rest.sort(key=lambda f: (-f[0][1], -f[0][0], f[1], f[2]))
    for (w, h), i, face in rest:
        spot = sheet.find(w, h)
        if spot is None:
            return None
        sheet.take(spot[0], spot[1], w, h, gap)
        regions[(i, face)] = spot
    return (fx, fy), regions


def face_tiles(boxes, colors, seed=1):
    """The painted texels of every face, {(box, face): rows of RGB}: what the model wears, wherever it lies."""
    tiles = {}
    for i, box in enumerate(boxes):
        w, h, d, _, _ = _tiles(box)
        for face, *_ in FACES:
            fw, fh = _face_size(face, w, h, d)
            tile = [[(0, 0, 0)] * fw for _ in range(fh)]
            paint.paint_face(tile, fw, fh, box["rgb"], face, box, colors, seed + i * 31 + len(face))
            tiles[(i, face)] = tile
    return tiles


def build_atlas(boxes, colors, seed=1):
    """Lays the skin out as the figure seen from the front, every face it shows whole mapped where it is
    seen, the other faces packed around it; returns (width, height, rgba, regions, glow rgba or None),
    regions giving the top-left texel of each (box, face)."""
    tiles = face_tiles(boxes, colors, seed)
    fw, fh, figure, hits = front_view(boxes, tiles)
    in_place = _faces_in_place(boxes, fw, fh, hits)
    width, height = atlas_size(boxes)
    placed = None
    while placed is None:
        # Roomier first; a skin that cannot hold the figure at its size grows rather than fail.
        for margin, gap, centred in ((4, 1, True), (3, 1, True), (2, 1, True), (2, 0, True), (1, 0, True), (1, 0, False)):
            placed = _layout(boxes, (width, height), (fw, fh), in_place, margin, gap, centred)
            if placed:
                break
        else:
            height += 8
    (ox, oy), regions = placed
    pixels = bytearray(width * height * 4)
    glow_names = set(colors_glow(boxes))
    glow_px = bytearray(width * height * 4)
    for p, rgba in enumerate(figure):
        if rgba:
            px = ((oy + p // fw) * width + ox + p % fw) * 4
            pixels[px:px + 4] = bytes(rgba)
    for (i, face), (x, y) in regions.items():
        for v, line in enumerate(tiles[(i, face)]):
            for u, rgb in enumerate(line):
                px = ((y + v) * width + x + u) * 4
                pixels[px:px + 4] = bytes(rgb) + b"\xff"
                if boxes[i]["colorname"] in glow_names:
                    glow_px[px:px + 4] = bytes(rgb) + b"\xff"
    return width, height, pixels, regions, (glow_px if glow_names else None)


def colors_glow(boxes):
    return [b["colorname"] for b in boxes if b.get("glow")]


def build_geometry(boxes, regions, atlas_w, atlas_h, scale, joint_of=None):
    """Returns per-vertex lists (positions, normals, uvs, joints) and indices, plus per-box colour ids."""
    pos, nor, uv, joints, idx, owner = [], [], [], [], [], []
    for i, box in enumerate(boxes):
        w, h, d, _, _ = _tiles(box)
        half = [s / 2 for s in box["size"]]
        center, m = _placement(box)
        kept = box.get("faces")
        for face, n, right, down, (iu, iv) in FACES:
            if kept is not None and face not in kept:
                continue
            tw, th = _face_size(face, w, h, d)
            fx, fy = regions.get((i, face), (0, 0))
            u0, v0 = fx / atlas_w, fy / atlas_h
            u1, v1 = (fx + tw) / atlas_w, (fy + th) / atlas_h
            corners = ((-1, -1, u0, v0), (-1, 1, u0, v1), (1, 1, u1, v1), (1, -1, u1, v0))
            base = len(pos) // 3
            nn = _apply(m, n)
            for su, sv, cu, cv in corners:
                local = [n[k] * half[k] + right[k] * su * half[iu] + down[k] * sv * half[iv] for k in range(3)]
                p = _apply(m, local)
                pos += [(center[k] + p[k]) * scale for k in range(3)]
                nor += list(nn)
                uv += [cu, cv]
                joints.append(joint_of(box["bone"]) if joint_of else 0)
            idx += [base, base + 1, base + 2, base, base + 2, base + 3]
            owner.append(i)
    return pos, nor, uv, joints, idx, owner


def build(desc, name):
    """Returns (gltf.Document, skin png bytes or None)."""
    boxes, colors = expand_boxes(desc)
    if not boxes:
        raise ValueError("%s has no boxes" % name)
    scale = 1.0 / float(desc.get("px", 32))
    kind = desc.get("kind", "character")
    doc = gltf.Document()
    textured = desc.get("texture", True)

    bones = rig.skeleton(desc.get("rig", "humanoid"), desc.get("bones")) if kind == "character" else []
    bone_index = {b[0]: i for i, b in enumerate(bones)}
    for box in boxes:
        if kind == "character" and box["bone"] not in bone_index:
            raise ValueError("%s: box on unknown bone %s" % (name, box["bone"]))

    png = None
    if textured:
        aw, ah, pixels, regions, glow = build_atlas(boxes, colors, seed=desc.get("seed", 7))
        png = encode_rgba(aw, ah, pixels)
    else:
        aw = ah = 1
        regions = {}
    pos, nor, uv, joints, idx, owner = build_geometry(
        boxes, regions, aw, ah, scale, (lambda b: bone_index[b]) if bones else None)

    attrs = {"POSITION": doc.accessor(pos, "VEC3", target=gltf.ARRAY_BUFFER, bounds=True),
             "NORMAL": doc.accessor(nor, "VEC3", target=gltf.ARRAY_BUFFER)}
    material = {"pbrMetallicRoughness": {"metallicFactor": 0.0, "roughnessFactor": desc.get("roughness", 0.85)}}
    primitives = []
    if textured:
        attrs["TEXCOORD_0"] = doc.accessor(uv, "VEC2", target=gltf.ARRAY_BUFFER)
        tex = doc.texture_png(png, data_uri=desc.get("format") == "gltf")
        material["pbrMetallicRoughness"]["baseColorTexture"] = {"index": tex}
        if glow is not None:
            material["emissiveTexture"] = {"index": doc.texture_png(encode_rgba(aw, ah, glow),
                                                                    data_uri=desc.get("format") == "gltf")}
            material["emissiveFactor"] = [1.0, 1.0, 1.0]
        material["name"] = name
        if bones:
            attrs["JOINTS_0"] = doc.accessor([j for jj in joints for j in (jj, 0, 0, 0)], "VEC4", gltf.UINT8,
                                             target=gltf.ARRAY_BUFFER)
            attrs["WEIGHTS_0"] = doc.accessor([1.0, 0.0, 0.0, 0.0] * len(joints), "VEC4",
                                              target=gltf.ARRAY_BUFFER)
        mat = doc.add("materials", material)
        primitives.append({"attributes": attrs, "indices": doc.accessor(idx, "SCALAR", gltf.UINT16 if len(pos) < 196608
                                                                          else gltf.UINT32,
                                                                          target=gltf.ELEMENT_ARRAY_BUFFER),
                           "material": mat})
    else:
        # One flat-coloured primitive per colour: no texture at all.
        by_color = {}
        for face_no, i in enumerate(owner):
            by_color.setdefault(boxes[i]["colorname"], []).append(face_no)
        for cname, faces in by_color.items():
            rgb = boxes[next(i for i in owner if boxes[i]["colorname"] == cname)]["rgb"]
            lin = [paint.srgb_to_linear(c) for c in rgb]
            m = {"name": cname, "pbrMetallicRoughness": {"baseColorFactor": lin + [1.0], "metallicFactor":
                                                          desc.get("metallic", {}).get(cname, 0.0),
                                                          "roughnessFactor": desc.get("roughness", 0.7)}}
            strength = desc.get("glow", {}).get(cname)
            if strength:
                m["emissiveFactor"] = [min(1.0, c * strength) for c in lin]
            sub = [idx[f * 6 + k] for f in faces for k in range(6)]
            primitives.append({"attributes": attrs, "material": doc.add("materials", m),
                               "indices": doc.accessor(sub, "SCALAR", gltf.UINT16, target=gltf.ELEMENT_ARRAY_BUFFER)})
    mesh = doc.add("meshes", {"name": name, "primitives": primitives})

    if not bones:
        root = doc.add("nodes", {"name": name, "mesh": mesh})
        doc.add("scenes", {"name": name, "nodes": [root]})
        return doc, png

    # Scene root (the animation player's node) holding the armature and the skinned mesh.
    root = doc.add("nodes", {"name": name, "children": []})
    first_joint = len(doc.json["nodes"])
    pivots = {}
    for bname, parent, pivot in bones:
        pivots[bname] = pivot
        local = pivot if parent is None else tuple(p - q for p, q in zip(pivot, pivots[parent]))
        doc.add("nodes", {"name": bname, "translation": [c * scale for c in local]})
    for i, (bname, parent, _) in enumerate(bones):
        if parent is not None:
            doc.json["nodes"][first_joint + bone_index[parent]].setdefault("children", []).append(first_joint + i)
    ibm = []
    for bname, _, pivot in bones:
        ibm += [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -pivot[0] * scale, -pivot[1] * scale, -pivot[2] * scale, 1]
    skin = doc.add("skins", {"name": name + "_skin", "joints": [first_joint + i for i in range(len(bones))],
                             "skeleton": first_joint, "inverseBindMatrices": doc.accessor(ibm, "MAT4")})
    body = doc.add("nodes", {"name": name + "_body", "mesh": mesh, "skin": skin})
    doc.json["nodes"][root]["children"] = [first_joint, body]
    doc.add("scenes", {"name": name, "nodes": [root]})

    capital = desc.get("clip_names", "lower") == "capital"
    style = {k: desc[k] for k in ("attack", "gait", "idle", "stance", "fall_lift") if k in desc}
    for cname, duration, keys in rig.clips(desc.get("rig", "humanoid"), style):
        times = [float(t) for t, _ in keys]
        if abs(times[-1] - duration) > 1e-6:
            raise ValueError("clip %s does not end at its duration" % cname)
        tacc = doc.accessor(times, "SCALAR", bounds=True)
        samplers, channels = [], []
        for j, (bname, parent, pivot) in enumerate(bones):
            rest = pivot if parent is None else tuple(p - q for p, q in zip(pivot, pivots[parent]))
            tr, rot, sc, prev = [], [], [], None
            for _, pose in keys:
                p = pose.get(bname, rig.P())
                tr += [(rest[k] + p["t"][k]) * scale for k in range(3)]
                q = quat(p["r"])
                if prev is not None and sum(a * b for a, b in zip(prev, q)) < 0:
                    q = tuple(-c for c in q)
                prev = q
                rot += list(q)
                sc += [p["s"]] * 3
            for path, values, kind_ in (("translation", tr, "VEC3"), ("rotation", rot, "VEC4"), ("scale", sc, "VEC3")):
                samplers.append({"input": tacc, "output": doc.accessor(values, kind_), "interpolation": "LINEAR"})
                channels.append({"sampler": len(samplers) - 1, "target": {"node": first_joint + j, "path": path}})
        doc.add("animations", {"name": cname.capitalize() if capital else cname, "samplers": samplers,
                               "channels": channels})
    return doc, png
