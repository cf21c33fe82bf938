"""Just enough of the X protocol, spoken over the display's socket, for what
the command-line tools do not tell (a window's border) and for the harness's
own probe window. Local displays only, MIT-MAGIC-COOKIE-1 or no authority."""

import collections
import os
import socket
import struct
from dataclasses import dataclass

KEY_PRESS, BUTTON_PRESS = 2, 4
WM_NAME, STRING = 39, 31


class XError(Exception):
    pass


@dataclass(frozen=True)
class WindowGeometry:
    x: int  # relative to the parent
    y: int
    width: int
    height: int
    border_width: int


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def read_cookie(path, display_number):
    """(authority name, data) for `display_number` from an Xauthority file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return b"", b""
    position = 0
    while position + 2 <= len(data):
        position += 2  # address family
        fields = []
        for _ in range(4):
            (length,) = struct.unpack(">H", data[position:position + 2])
            fields.append(data[position + 2:position + 2 + length])
            position += 2 + length
        _, number, name, cookie = fields
        if number.decode("latin-1") == display_number and name == b"MIT-MAGIC-COOKIE-1":
            return name, cookie
    return b"", b""


class XConnection:
    def __init__(self, display, xauthority=None, timeout_s=10.0):
        number = display.lstrip(":").split(".")[0]
        xauthority = xauthority or os.environ.get("XAUTHORITY") or os.path.expanduser("~/.Xauthority")
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(timeout_s)
        self._sock.connect("/tmp/.X11-unix/X%s" % number)
        self._events = collections.deque()
        self._next_id = 0
        name, cookie = read_cookie(xauthority, number)
        self._sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, len(name), len(cookie)) + pad(name) + pad(cookie))
        head = self._recv(8)
        status, reason_length, _, _, extra = struct.unpack("<BBHHH", head)
        body = self._recv(extra * 4)
        if status != 1:
            self._sock.close()
            raise XError("the X server refused the connection: %s"
                         % body[:reason_length].decode("latin-1", "replace").strip())
        self._id_base, = struct.unpack("<I", body[4:8])
        vendor_length, = struct.unpack("<H", body[16:18])
        format_count = body[21]
        self.min_keycode, self.max_keycode = body[26], body[27]
        screen = 32 + len(pad(b"\0" * vendor_length)) + 8 * format_count
        self.root, = struct.unpack("<I", body[screen:screen + 4])
        self.black_pixel, = struct.unpack("<I", body[screen + 12:screen + 16])
        self.screen_width, self.screen_height = struct.unpack("<HH", body[screen + 20:screen + 24])

    def close(self):
        self._sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _recv(self, size):
        data = b""
        while len(data) < size:
            chunk = self._sock.recv(size - len(data))
            if not chunk:
                raise XError("the X server closed the connection")
            data += chunk
        return data

    def _reply(self):
        """The reply to the last request; events that come first are kept."""
        while True:
            packet = self._recv(32)
            if packet[0] == 1:
                (length,) = struct.unpack("<I", packet[4:8])
                return packet + self._recv(length * 4)
            if packet[0] == 0:
                raise XError("X error %d" % packet[1])
            self._events.append(packet)

    def next_event(self):
        """The next event as (code, detail, event x, event y), waiting for it;
        an X error is raised."""
        packet = self._events.popleft() if self._events else self._recv(32)
        if packet[0] == 0:
            raise XError("X error %d" % packet[1])
        event_x, event_y = struct.unpack("<hh", packet[24:28])
        return packet[0] & 0x7F, packet[1], event_x, event_y

    def keysyms(self):
        """The first keysym of every keycode."""
        first, count = self.min_keycode, self.max_keycode - self.min_keycode + 1
        self._sock.sendall(struct.pack("<BxHBBxx", 101, 2, first, count))
        reply = self._reply()
        per_code = reply[1]
        values = struct.unpack("<%dI" % (count * per_code), reply[32:32 + 4 * count * per_code])
        return {first + i: values[i * per_code] for i in range(count)}

    def geometry(self, window):
        self._sock.sendall(struct.pack("<BxHI", 14, 2, window))
        reply = self._reply()
        return WindowGeometry(*struct.unpack("<hhHHH", reply[12:22]))

    def create_window(self, title, x, y, width, height, event_mask, border_width=0):
        """A mapped top-level window with a black background; returns its id."""
        window = self._id_base | self._next_id
        self._next_id += 1
        self._sock.sendall(struct.pack("<BBHIIhhHHHHIIII", 1, 0, 10, window, self.root, x, y, width, height,
                                       border_width, 1, 0, 0x2 | 0x800, self.black_pixel, event_mask))
        encoded = title.encode("utf-8")
        self._sock.sendall(struct.pack("<BBHIIIBxxxI", 18, 0, 6 + len(pad(encoded)) // 4, window, WM_NAME, STRING,
                                       8, len(encoded)) + pad(encoded))
        self._sock.sendall(struct.pack("<BxHI", 8, 2, window))
        return window
