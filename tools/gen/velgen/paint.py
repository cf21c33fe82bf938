"""Texel painting of box faces: colour, per-texel grain, patterns and a few face decals."""


def hex_rgb(text):
    text = text.lstrip("#")
    if len(text) != 6:
        raise ValueError("colour %r is not #rrggbb" % text)
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def srgb_to_linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def noise(x, y, seed):
    """Deterministic hash in [0, 1)."""
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def shade(rgb, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in rgb)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def _pattern(name, u, v, w, h, seed):
    """Brightness factor of texel (u, v) of a w by h face."""
    n = noise(u, v, seed)
    if name == "stripes":
        return 0.85 if v % 3 == 2 else 1.0
    if name == "vstripes":
        return 0.85 if u % 3 == 2 else 1.0
    if name == "checker":
        return 0.86 if (u // 2 + v // 2) % 2 else 1.0
    if name == "planks":
        band = v // 4
        seam = v % 4 == 3 or (u + band * 5) % 11 == 0
        return 0.72 if seam else 0.92 + 0.14 * noise(band, 7, seed)
    if name == "bricks":
        row = v // 3
        mortar = v % 3 == 2 or (u + (row % 2) * 3) % 6 == 5
        return 0.7 if mortar else 0.9 + 0.15 * noise(row, (u + (row % 2) * 3) // 6, seed)
    if name == "scales":
        return 0.82 if (u + (v // 2) % 2) % 2 == 0 and v % 2 == 1 else 1.0
    if name == "rivets":
        return 1.25 if (u % 5 == 1 and v % 5 == 1) else 1.0
    if name == "fur":
        return 0.85 + 0.25 * noise(u, v // 3, seed)
    if name == "bark":
        return 0.7 if noise(u, v // 4, seed) < 0.25 else 0.95 + 0.1 * n
    if name == "leaves":
        return 0.7 if n < 0.2 else (1.18 if n > 0.85 else 0.95)
    if name == "speckle":
        return 0.75 if n < 0.12 else (1.12 if n > 0.9 else 1.0)
    if name == "cracks":
        return 0.6 if (abs((u * 7 + v * 3 + seed) % 23 - 11) < 1 and n < 0.7) else 0.92 + 0.12 * n
    if name == "cells":  # dried mud: jittered cells with dark seams between them
        best, second = 1e9, 1e9
        for gy in range(v // 8 - 1, v // 8 + 2):
            for gx in range(u // 8 - 1, u // 8 + 2):
                cx = gx * 8 + 1 + 6 * noise(gx, gy, seed + 5)
                cy = gy * 8 + 1 + 6 * noise(gy, gx, seed + 9)
                d = ((u + 0.5 - cx) ** 2 + (v + 0.5 - cy) ** 2) ** 0.5
                if d < best:
                    best, second = d, best
                elif d < second:
                    second = d
        return 0.62 if second - best < 1.1 else 0.92 + 0.12 * noise(u // 3, v // 3, seed)
    if name == "tiles":
        return 0.72 if (u % 8 == 0 or v % 8 == 0) else 0.95 + 0.08 * noise(u // 8, v // 8, seed)
    if name == "cobble":
        cx, cy = u // 5, (v + (u // 5) % 2 * 2) // 5
        edge = (u % 5 == 0) or ((v + (u // 5) % 2 * 2) % 5 == 0)
        return 0.68 if edge else 0.85 + 0.25 * noise(cx, cy, seed)
    if name == "grass":
        return 0.8 if n < 0.18 else (1.15 if n > 0.82 else 0.98)
    if name == "sand":
        return 0.9 + 0.14 * n + (0.06 if (u + v * 2) % 7 == 0 else 0)
    if name == "water":
        return 1.2 if (u + 2 * (v // 2)) % 9 == 0 else 0.95 + 0.08 * n
    return 1.0


def paint_face(tile, w, h, rgb, face, look, colors, seed):
    """Fills tile[v][u] with RGB triples for one face."""
    pattern = look.get("pattern", "plain")
    if face == "top" and "top" in look:
        pattern = look["top"]
    grain = look.get("grain", 0.07)
    tone = {"top": 1.06, "bottom": 0.84}.get(face, 1.0)
    edge = look.get("edges", True) and w >= 5 and h >= 5
    for v in range(h):
        for u in range(w):
            f = tone * (1.0 - grain + 2 * grain * noise(u, v, seed)) * _pattern(pattern, u, v, w, h, seed)
            if edge and (u in (0, w - 1) or v in (0, h - 1)):
                f *= 0.88
            tile[v][u] = shade(rgb, f)
    dots = look.get("dots")
    if dots and face == "top":
        density = look.get("dot_density", 0.04)
        for v in range(h):
            for u in range(w):
                n = noise(u, v, seed + 99)
                if n < density:
                    name = dots[int(n / density * len(dots)) % len(dots)]
                    tile[v][u] = colors[name] if name in colors else hex_rgb(name)
    decal = look.get("decal")
    if decal and face == "front":
        _decal(tile, w, h, decal, rgb, colors)
    if face == "top" and look.get("top_decal"):
        _decal(tile, w, h, look["top_decal"], rgb, colors)


def _put(tile, w, h, u, v, rgb):
    if 0 <= u < w and 0 <= v < h:
        tile[v][u] = rgb


def _decal(tile, w, h, name, base, colors):
    dark = colors.get("eye", (28, 22, 30))
    white = colors.get("eye_white", (240, 240, 235))
    glow = colors.get("glow", (120, 255, 230))
    mouth = shade(base, 0.62)
    cx = w // 2
    ey = max(1, int(h * 0.42))
    if name in ("face", "face_beard", "face_angry", "face_happy"):
        lx, rx = cx - 2 - (w > 8), cx + 1 + (w > 8) - (w % 2 == 0)
        for u, pupil in ((lx, lx + 1), (rx, rx)):
            _put(tile, w, h, u, ey, white)
            _put(tile, w, h, u + 1, ey, white)
            _put(tile, w, h, u, ey + 1, white)
            _put(tile, w, h, u + 1, ey + 1, white)
        _put(tile, w, h, lx + 1, ey, dark)
        _put(tile, w, h, lx + 1, ey + 1, dark)
        _put(tile, w, h, rx, ey, dark)
        _put(tile, w, h, rx, ey + 1, dark)
        if name == "face_angry":
            brow = colors.get("brow", shade(base, 0.45))
            _put(tile, w, h, lx, ey - 1, brow)
            _put(tile, w, h, rx + 1, ey - 1, brow)
            _put(tile, w, h, lx + 1, ey - 1, shade(brow, 1.2))
            _put(tile, w, h, rx, ey - 1, shade(brow, 1.2))
        if name == "face_beard":
            beard = colors.get("beard", (120, 80, 50))
            for v in range(ey + 3, h):
                for u in range(w):
                    if v > ey + 3 or u in (0, 1, w - 2, w - 1):
                        tile[v][u] = shade(beard, 0.9 + 0.2 * noise(u, v, 3))
            for u in range(cx - 1, cx + 2 - (w % 2 == 0)):
                _put(tile, w, h, u, ey + 3, shade(beard, 0.7))
        else:
            my = min(h - 2, ey + 3)
            for u in range(cx - 1, cx + 2 - (w % 2 == 0)):
                _put(tile, w, h, u, my, mouth)
            if name == "face_happy":
                _put(tile, w, h, cx - 2, my - 1, mouth)
                _put(tile, w, h, cx + 2 - (w % 2 == 0), my - 1, mouth)
    elif name == "visor":
        for u in range(1, w - 1):
            _put(tile, w, h, u, ey, glow)
            _put(tile, w, h, u, ey + 1, shade(glow, 0.7))
    elif name == "eyes_glow":
        for u in (cx - 2, cx - 3, cx + 1, cx + 2 - (w % 2 == 0)):
            _put(tile, w, h, u, ey, glow)
            _put(tile, w, h, u, ey + 1, glow)
        _put(tile, w, h, cx, ey + 3, dark)
        _put(tile, w, h, cx - (w % 2 == 0), ey + 3, dark)
    elif name == "goggles":
        lens = colors.get("lens", (120, 220, 255))
        for v in range(w):
            _put(tile, w, h, v, ey, colors.get("strap", (60, 50, 40)))
        for u in (cx - 3, cx - 2, cx + 1, cx + 2):
            _put(tile, w, h, u, ey, lens)
            _put(tile, w, h, u, ey + 1, lens)
        my = min(h - 2, ey + 4)
        _put(tile, w, h, cx, my, mouth)
        _put(tile, w, h, cx - 1, my, mouth)
    elif name == "cross":
        red = colors.get("cross", (210, 40, 40))
        cy = h // 2
        for d in range(-1, 2):
            _put(tile, w, h, cx + d, cy, red)
            _put(tile, w, h, cx, cy + d, red)
    elif name == "skull":
        bone = colors.get("bone", (235, 230, 210))
        for v in range(h // 4, h * 3 // 4):
            for u in range(w // 4, w - w // 4):
                tile[v][u] = bone
        for u in (cx - 2, cx + 1):
            _put(tile, w, h, u, h // 2 - 1, dark)
            _put(tile, w, h, u, h // 2, dark)
    elif name == "belt":
        strap = colors.get("belt", (70, 45, 30))
        buckle = colors.get("buckle", (220, 190, 80))
        for v in range(h - 3, h - 1):
            for u in range(w):
                tile[v][u] = strap
        _put(tile, w, h, cx, h - 3, buckle)
        _put(tile, w, h, cx, h - 2, buckle)
        _put(tile, w, h, cx - 1, h - 3, buckle)
        _put(tile, w, h, cx - 1, h - 2, buckle)
    elif name == "buttons":
        b = colors.get("button", (230, 220, 200))
        for v in range(1, h - 1, 3):
            _put(tile, w, h, cx, v, b)
    elif name == "clock":
        tick = colors.get("tick", (40, 30, 60))
        for u, v in ((cx, 0), (cx, h - 1), (0, h // 2), (w - 1, h // 2), (cx, 1), (cx, h - 2), (1, h // 2),
                     (w - 2, h // 2)):
            _put(tile, w, h, u, v, tick)
    elif name == "coin":
        mark = colors.get("mark", (150, 110, 20))
        for v in range(2, h - 2):
            _put(tile, w, h, cx, v, mark)
        for u in range(cx - 1, cx + 2):
            _put(tile, w, h, u, 2, mark)
            _put(tile, w, h, u, h // 2, mark)
            _put(tile, w, h, u, h - 3, mark)
    else:
        raise ValueError("unknown decal %s" % name)
