"""A small anti-aliased vector painter (signed distances per pixel) and its SVG twin."""
import math

from .paint import hex_rgb


def parse_color(text):
    text = text.lstrip("#")
    rgb = hex_rgb(text[:6])
    alpha = int(text[6:8], 16) if len(text) == 8 else 255
    return rgb + (alpha,)


def _gear_points(s):
    cx, cy = s["c"]
    n, ro, ri = s["teeth"], s["r_outer"], s["r_inner"]
    pts = []
    for i in range(n):
        a0 = 2 * math.pi * i / n
        step = 2 * math.pi / n
        for frac, r in ((0.0, ri), (0.12, ro), (0.38, ro), (0.5, ri)):
            a = a0 + frac * step
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        for frac in (0.75,):
            a = a0 + frac * step
            pts.append((cx + ri * math.cos(a), cy + ri * math.sin(a)))
    return pts


def _polygon_sdf(pts, x, y):
    d = float("inf")
    inside = False
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey or 1)))
        dx, dy = wx - ex * t, wy - ey * t
        d = min(d, dx * dx + dy * dy)
        if (ay > y) != (by > y) and x < ax + (bx - ax) * (y - ay) / (by - ay):
            inside = not inside
    return -math.sqrt(d) if inside else math.sqrt(d)


def shape_sdf(s):
    """Returns (sdf(x, y), bbox) of a shape; coordinates in image pixels."""
    kind = s["kind"]
    if kind == "circle":
        cx, cy = s["c"]
        r = s["r"]
        return (lambda x, y: math.hypot(x - cx, y - cy) - r), (cx - r, cy - r, cx + r, cy + r)
    if kind == "ellipse":
        cx, cy = s["c"]
        rx, ry = s["r"]
        m = min(rx, ry)
        return (lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1) * m), (cx - rx, cy - ry, cx + rx, cy + ry)
    if kind == "ring":
        cx, cy = s["c"]
        r, w = s["r"], s["width"]
        return (lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2), (cx - r - w, cy - r - w, cx + r + w, cy + r + w)
    if kind == "rect":
        cx, cy = s["c"]
        hw, hh = s["size"][0] / 2, s["size"][1] / 2
        rad = s.get("radius", 0)
        a = math.radians(s.get("rot", 0))
        ca, sa = math.cos(a), math.sin(a)

        def f(x, y):
            px, py = x - cx, y - cy
            px, py = px * ca + py * sa, -px * sa + py * ca
            qx, qy = abs(px) - hw + rad, abs(py) - hh + rad
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - rad
        e = math.hypot(hw, hh)
        return f, (cx - e, cy - e, cx + e, cy + e)
    if kind in ("polygon", "gear"):
        pts = [tuple(p) for p in s["points"]] if kind == "polygon" else _gear_points(s)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        return (lambda x, y: _polygon_sdf(pts, x, y)), (min(xs), min(ys), max(xs), max(ys))
    if kind == "segment":
        (ax, ay), (bx, by) = s["a"], s["b"]
        w = s["width"] / 2

        def f(x, y):
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey or 1)))
            return math.hypot(x - ax - ex * t, y - ay - ey * t) - w
        return f, (min(ax, bx) - w, min(ay, by) - w, max(ax, bx) + w, max(ay, by) + w)
    if kind == "arc":       # degrees clockwise from 12 o'clock
        cx, cy = s["c"]
        r, w = s["r"], s["width"]
        a0, a1 = s["from"], s["to"]

        def f(x, y):
            ang = math.degrees(math.atan2(x - cx, -(y - cy))) % 360
            if a0 <= ang <= a1:
                return abs(math.hypot(x - cx, y - cy) - r) - w / 2
            best = float("inf")
            for a in (a0, a1):
                px = cx + r * math.sin(math.radians(a))
                py = cy - r * math.cos(math.radians(a))
                best = min(best, math.hypot(x - px, y - py) - w / 2)
            return best
        return f, (cx - r - w, cy - r - w, cx + r + w, cy + r + w)
    raise ValueError("unknown shape kind %s" % kind)


def _scaled(s, k):
    out = dict(s)
    for key in ("c", "a", "b", "size"):
        if key in s:
            out[key] = [v * k for v in s[key]]
    for key in ("r_outer", "r_inner", "width", "radius"):
        if key in s:
            out[key] = s[key] * k
    if "r" in s:
        out["r"] = [v * k for v in s["r"]] if isinstance(s["r"], list) else s["r"] * k
    if "points" in s:
        out["points"] = [[v * k for v in p] for p in s["points"]]
    return out


def render(shapes, design_size, size):
    """Paints shapes (in design pixels) into a size x size RGBA image."""
    k = size / design_size
    img = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]
    for raw in shapes:
        s = _scaled(raw, k)
        sdf, (x0, y0, x1, y1) = shape_sdf(s)
        fill = parse_color(s["fill"]) if "fill" in s else None
        grad = parse_color(s["grad"]) if "grad" in s else None
        stroke = parse_color(s["stroke"]) if "stroke" in s else None
        sw = s.get("stroke_width", 0) * k
        erase = s.get("erase", False)
        pad = sw + 2
        for py in range(max(0, int(y0 - pad)), min(size, int(y1 + pad) + 1)):
            for px in range(max(0, int(x0 - pad)), min(size, int(x1 + pad) + 1)):
                d = sdf(px + 0.5, py + 0.5)
                cov = max(0.0, min(1.0, 0.5 - d))
                pix = img[py * size + px]
                if erase:
                    pix[3] *= 1 - cov
                    continue
                layers = []
                if fill and cov > 0:
                    col = fill
                    if grad:
                        t = max(0.0, min(1.0, (py + 0.5 - y0) / max(1.0, y1 - y0)))
                        col = tuple(a + (b - a) * t for a, b in zip(fill, grad))
                    layers.append((col, cov))
                if stroke and sw > 0:
                    sc = max(0.0, min(1.0, 0.5 - (abs(d) - sw / 2)))
                    if sc > 0:
                        layers.append((stroke, sc))
                for col, c in layers:
                    a = col[3] / 255.0 * c
                    ia = pix[3]
                    out_a = a + ia * (1 - a)
                    if out_a > 0:
                        for ch in range(3):
                            pix[ch] = (col[ch] * a + pix[ch] * ia * (1 - a)) / out_a
                    pix[3] = out_a
    out = bytearray(size * size * 4)
    for i, (r, g, b, a) in enumerate(img):
        out[i * 4:i * 4 + 4] = bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))
    return out


def _svg_color(text):
    r, g, b, a = parse_color(text)
    return '"#%02x%02x%02x"%s' % (r, g, b, "" if a == 255 else ' opacity="%.3f"' % (a / 255))


def _svg_shape(s, paint):
    kind = s["kind"]
    if kind == "circle":
        return '<circle cx="%g" cy="%g" r="%g" %s/>' % (s["c"][0], s["c"][1], s["r"], paint)
    if kind == "ellipse":
        return '<ellipse cx="%g" cy="%g" rx="%g" ry="%g" %s/>' % (s["c"][0], s["c"][1], s["r"][0], s["r"][1], paint)
    if kind == "ring":
        return ('<circle cx="%g" cy="%g" r="%g" fill="none" stroke-width="%g" %s/>'
                % (s["c"][0], s["c"][1], s["r"], s["width"], paint.replace("fill=", "stroke=")))
    if kind == "rect":
        w, h = s["size"]
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" transform="rotate(%g %g %g)" %s/>'
                % (s["c"][0] - w / 2, s["c"][1] - h / 2, w, h, s.get("radius", 0), s.get("rot", 0),
                   s["c"][0], s["c"][1], paint))
    if kind in ("polygon", "gear"):
        pts = s["points"] if kind == "polygon" else _gear_points(s)
        return '<polygon points="%s" %s/>' % (" ".join("%.2f,%.2f" % tuple(p) for p in pts), paint)
    if kind == "segment":
        return ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke-width="%g" stroke-linecap="round" %s/>'
                % (s["a"][0], s["a"][1], s["b"][0], s["b"][1], s["width"], paint.replace("fill=", "stroke=")))
    if kind == "arc":
        cx, cy = s["c"]
        r = s["r"]
        p0 = (cx + r * math.sin(math.radians(s["from"])), cy - r * math.cos(math.radians(s["from"])))
        p1 = (cx + r * math.sin(math.radians(s["to"])), cy - r * math.cos(math.radians(s["to"])))
        large = 1 if s["to"] - s["from"] > 180 else 0
        return ('<path d="M %.2f %.2f A %g %g 0 %d 1 %.2f %.2f" fill="none" stroke-width="%g" stroke-linecap="round" %s/>'
                % (p0[0], p0[1], r, r, large, p1[0], p1[1], s["width"], paint.replace("fill=", "stroke=")))
    raise ValueError(kind)


def svg(shapes, size):
    body, erasers = [], []
    for s in shapes:
        if s.get("erase"):
            erasers.append(_svg_shape(s, 'fill="black"'))
            continue
        if "fill" in s:
            body.append(_svg_shape(s, "fill=" + _svg_color(s["fill"])))
        if "stroke" in s:
            outline = dict(s, width=s.get("stroke_width", 1))
            if s["kind"] in ("circle", "rect", "polygon", "gear", "ellipse"):
                body.append(_svg_shape(s, 'fill="none" stroke-width="%g" stroke=%s'
                                       % (s.get("stroke_width", 1), _svg_color(s["stroke"]))))
            else:
                body.append(_svg_shape(outline, "fill=" + _svg_color(s["stroke"])))
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (size, size, size, size)]
    if erasers:
        out.append('<mask id="cut"><rect width="%d" height="%d" fill="white"/>%s</mask>' % (size, size, "".join(erasers)))
        out.append('<g mask="url(#cut)">')
    out += body
    if erasers:
        out.append("</g>")
    out.append("</svg>")
    return ("\n".join(out) + "\n").encode("utf-8")
