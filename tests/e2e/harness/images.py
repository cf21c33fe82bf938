"""Reads the screenshots the harness takes (8-bit RGB or RGBA PNG, as
ImageMagick writes them with the PNG24: or PNG32: prefix).

Unfiltering a PNG in Python costs most of a second of processor time per
screenshot, which a loaded machine stretches to seconds: the harness's own
screenshots hand their pixels over as they are taken (`remember`), and reading
such a file again costs nothing while it is unchanged on disk."""

import collections
import os
import struct
import zlib

_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Image:
    def __init__(self, width, height, channels, rows):
        self.width = width
        self.height = height
        self.channels = channels
        self._rows = rows

    def pixel(self, x, y):
        """(r, g, b) or (r, g, b, a) at column x, row y."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        offset = x * self.channels
        return tuple(self._rows[y][offset:offset + self.channels])

    def _runs(self, points, colour, tolerance, min_length):
        runs, start, last = [], None, None
        for at, (x, y) in points:
            if near(self.pixel(x, y), colour, tolerance):
                start = at if start is None else start
                last = at
                continue
            if start is not None and last - start + 1 >= min_length:
                runs.append((start, last))
            start = None
        if start is not None and last - start + 1 >= min_length:
            runs.append((start, last))
        return runs

    def column_runs(self, x, colour, tolerance=2, min_length=1):
        """The (first, last) rows of each unbroken run of `colour` down column x."""
        return self._runs(((y, (x, y)) for y in range(self.height)), colour, tolerance, min_length)

    def row_runs(self, y, colour, tolerance=2, min_length=1, left=0, right=None):
        """The (first, last) columns of each unbroken run of `colour` along row y
        (between columns `left` and `right`, exclusive)."""
        right = self.width if right is None else right
        return self._runs(((x, (x, y)) for x in range(left, right)), colour, tolerance, min_length)

    def count_near(self, colour, box, tolerance=2):
        """How many pixels of the box (left, top, right, bottom; exclusive) are near `colour`."""
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right)
                   if near(self.pixel(x, y), colour, tolerance))

    def colours(self):
        """The set of distinct pixel values."""
        found = set()
        step = self.channels
        for row in self._rows:
            for offset in range(0, len(row), step):
                found.add(bytes(row[offset:offset + step]))
        return {tuple(c) for c in found}


def near(pixel, colour, tolerance=2):
    """Each of r, g, b within `tolerance` of the colour's."""
    return all(abs(p - c) <= tolerance for p, c in zip(pixel[:3], colour[:3]))


def srgb8(r, g, b):
    """A colour given as 0-1 sRGB floats, as 8-bit screen values."""
    return tuple(int(round(v * 255)) for v in (r, g, b))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


_REMEMBERED_FILES = 8
_remembered = collections.OrderedDict()  # path -> ((mtime_ns, size), Image)


def _stamp(path):
    status = os.stat(path)
    return status.st_mtime_ns, status.st_size


def remember(path, image):
    """`image` is what the file at `path`, as it is now, holds."""
    _remembered[path] = (_stamp(path), image)
    _remembered.move_to_end(path)
    while len(_remembered) > _REMEMBERED_FILES:
        _remembered.popitem(last=False)


def read_ppm(data):
    """An 8-bit binary PPM (P6), as ImageMagick writes it with the PPM: prefix and -depth 8."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    magic, width, height, maximum = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    position += 1  # the one white-space byte before the pixels
    stride = width * 3
    if magic != b"P6" or maximum != 255 or len(data) - position != height * stride:
        raise ValueError("not an 8-bit P6 picture of %dx%d (%d bytes of pixels)" % (width, height, len(data) - position))
    rows = [bytearray(data[position + y * stride:position + (y + 1) * stride]) for y in range(height)]
    return Image(width, height, 3, rows)


def read_png(path):
    remembered = _remembered.get(path)
    if remembered is not None and remembered[0] == _stamp(path):
        return remembered[1]
    return decode_png(path)


def decode_png(path):
    """The file's own pixels, whatever was remembered of it."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(_SIGNATURE):
        raise ValueError("%s is not a PNG file" % path)
    position = len(_SIGNATURE)
    header = None
    compressed = bytearray()
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if len(body) != length:
            raise ValueError("%s: truncated %s chunk" % (path, kind.decode("latin-1")))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        position += 12 + length
    if header is None:
        raise ValueError("%s: no IHDR chunk" % path)
    width, height, depth, colour_type, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour_type)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlacing is read (depth %d, colour type %d)"
                         % (path, depth, colour_type))
    raw = zlib.decompress(bytes(compressed))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError("%s: image data of %d bytes for %dx%d" % (path, len(raw), width, height))
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                up_left = previous[i - channels] if i >= channels else 0
                row[i] = (row[i] + _paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise ValueError("%s: unknown filter %d in row %d" % (path, kind, y))
        rows.append(row)
        previous = row
    return Image(width, height, channels, rows)
