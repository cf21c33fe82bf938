"""A virtual X display (Xvfb) and real input on it (xdotool, XTEST), with
screenshots (ImageMagick's import)."""

import os
import re
import secrets
import shutil
import subprocess
import time
import unittest
from dataclasses import dataclass

from . import frames, images, processes, xproto
from .processes import HarnessError

START_TIMEOUT_S = 10.0
COMMAND_TIMEOUT_S = 10.0
# A press shorter than a frame could fall between two polls of the key state.
DEFAULT_HOLD_MS = 60
# The root window's look: plain black or white, or the old 1-pixel weave.
BACKGROUNDS = {"black": "-br", "white": "-wr", "weave": "-retro"}


class XvfbMissing(unittest.SkipTest):
    pass


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


def parse_size(size):
    """"1280x720x24" -> (1280, 720, 24); the depth defaults to 24."""
    match = re.fullmatch(r"(\d+)x(\d+)(?:x(\d+))?", size)
    if not match:
        raise ValueError("screen size %r is not WIDTHxHEIGHT[xDEPTH]" % size)
    return int(match.group(1)), int(match.group(2)), int(match.group(3) or 24)


class Display:
    """An Xvfb server on a display number it picks itself (no race with other
    runs), with its own authority cookie."""

    def __init__(self, out_dir, size="1280x720x24", background="black"):
        if background not in BACKGROUNDS:
            raise ValueError("background %r is not one of %s" % (background, ", ".join(BACKGROUNDS)))
        self.out_dir = out_dir
        self.width, self.height, self.depth = parse_size(size)
        self.background = background
        self.name = None
        self._process = None
        self._auth = os.path.join(out_dir, "xauthority")
        self._shots = 0

    # --- life -----------------------------------------------------------------

    def start(self):
        xvfb = shutil.which("Xvfb")
        if xvfb is None:
            raise XvfbMissing("Xvfb is not installed")
        for tool in ("xauth", "xdotool", "import"):
            if shutil.which(tool) is None:
                raise HarnessError("%s is not installed (scripts/setup installs it)" % tool)
        os.makedirs(self.out_dir, exist_ok=True)
        cookie = secrets.token_hex(16)
        # The server loads every cookie of the file whatever its display, so
        # one written before the number is known still admits our clients.
        self._xauth("add", ":0", "MIT-MAGIC-COOKIE-1", cookie)
        read_end, write_end = os.pipe()
        argv = [xvfb, "-displayfd", str(write_end), "-screen", "0",
                "%dx%dx%d" % (self.width, self.height, self.depth),
                "-nolisten", "tcp", "-auth", self._auth,
                # Without -noreset the server resets (pointer and all) whenever
                # its last client leaves, e.g. between two xdotool calls.
                "-noreset"]
        argv.append(BACKGROUNDS[self.background])
        log = open(os.path.join(self.out_dir, "xvfb.log"), "wb")
        try:
            self._process = processes.spawn(argv, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT)
        finally:
            os.close(write_end)
            log.close()
        number = self._read_display_number(read_end)
        self.name = ":%s" % number
        self._xauth("add", self.name, "MIT-MAGIC-COOKIE-1", cookie)
        return self

    def _read_display_number(self, read_end):
        deadline = time.monotonic() + START_TIMEOUT_S
        text = b""
        try:
            os.set_blocking(read_end, False)
            while not text.endswith(b"\n"):
                if self._process.poll() is not None:
                    raise HarnessError("Xvfb ended with %s before opening a display; see %s"
                                       % (self._process.returncode, os.path.join(self.out_dir, "xvfb.log")))
                if time.monotonic() > deadline:
                    raise HarnessError("Xvfb opened no display within %.0f s" % START_TIMEOUT_S)
                try:
                    chunk = os.read(read_end, 64)
                except BlockingIOError:
                    time.sleep(0.02)
                    continue
                if not chunk:
                    time.sleep(0.02)
                text += chunk
        except BaseException:
            processes.end(self._process)
            raise
        finally:
            os.close(read_end)
        return int(text.strip())

    def _xauth(self, *args):
        subprocess.run(["xauth", "-q", "-f", self._auth, *args], check=True, timeout=COMMAND_TIMEOUT_S,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @property
    def running(self):
        return self._process is not None and self._process.poll() is None

    def stop(self):
        if self._process is not None:
            processes.end(self._process)

    @property
    def env(self):
        """What a client of this display needs in its environment."""
        return {"DISPLAY": self.name, "XAUTHORITY": self._auth}

    # --- commands ---------------------------------------------------------------

    def run(self, *argv, timeout=COMMAND_TIMEOUT_S, check=True):
        """Runs an X client against this display; returns its standard output."""
        try:
            done = subprocess.run(list(argv), env=dict(os.environ, **self.env), capture_output=True,
                                  text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("%s did not end within %.0f s" % (" ".join(argv), timeout)) from None
        if check and done.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (" ".join(argv), done.returncode, done.stderr.strip()))
        return done.stdout

    def xdotool(self, *args, timeout=COMMAND_TIMEOUT_S):
        return self.run("xdotool", *[str(a) for a in args], timeout=timeout)

    def screen_size(self):
        width, height = self.xdotool("getdisplaygeometry").split()
        return int(width), int(height)

    def find_windows(self, title):
        """Ids of the visible windows whose title is exactly `title`."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check=False)
        return [int(line) for line in out.split()]

    def wait_for_window(self, title, timeout_s, program=None):
        """The window titled `title` once it is visible. Fails at the time-out,
        or at once when `program` ends first."""
        deadline = frames.Deadline(timeout_s)
        while True:
            found = self.find_windows(title)
            if found:
                return Window(self, found[0])
            if program is not None and not program.running:
                raise HarnessError("the program ended (%s) before a window %r appeared"
                                   % (program.returncode, title))
            if deadline.passed():
                raise HarnessError("no window %r within %.0f s" % (title, timeout_s))
            time.sleep(0.1)

    # --- input ------------------------------------------------------------------

    def key(self, *keys, hold_ms=DEFAULT_HOLD_MS):
        """Presses and releases each key (X key names: Escape, Return, a, ctrl+s)."""
        for name in keys:
            self.xdotool("keydown", name)
            time.sleep(hold_ms / 1000.0)
            self.xdotool("keyup", name)

    def type_text(self, text, delay_ms=40):
        self.xdotool("type", "--delay", delay_ms, text)

    def mouse_move(self, x, y):
        # --sync waits for the pointer to move, for ever when it is there already.
        if self.mouse_location() == (x, y):
            return
        self.xdotool("mousemove", "--sync", x, y)

    def mouse_location(self):
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def click(self, x=None, y=None, button=1, hold_ms=DEFAULT_HOLD_MS):
        if x is not None:
            self.mouse_move(x, y)
        self.xdotool("mousedown", button)
        time.sleep(hold_ms / 1000.0)
        self.xdotool("mouseup", button)

    def scroll(self, clicks):
        """Positive: down, negative: up."""
        button = 5 if clicks > 0 else 4
        for _ in range(abs(clicks)):
            self.xdotool("click", button)

    # --- pictures -------------------------------------------------------------------

    def screenshot(self, name=None, png_filter=None):
        """The whole screen as an 8-bit RGB PNG in the output folder; returns
        its path. `png_filter` (0 to 4) forces one PNG row filter."""
        self._shots += 1
        name = name or "screen-%02d" % self._shots
        path = os.path.join(self.out_dir, name + ".png")
        quality = [] if png_filter is None else ["-quality", str(90 + png_filter)]
        self.run("import", "-window", "root", *quality, "PNG24:" + path, timeout=20)
        # Its raw pixels, decoded by ImageMagick, so that reading the picture costs no PNG decoding in Python.
        argv = ["convert", "PNG:" + path, "-depth", "8", "PPM:-"]
        try:
            done = subprocess.run(argv, capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise HarnessError("%s did not end within 20 s" % " ".join(argv)) from None
        if done.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                       done.stderr.decode(errors="replace").strip()))
        images.remember(path, images.read_ppm(done.stdout))
        return path


class Window:
    def __init__(self, display, window_id):
        self.display = display
        self.id = window_id

    def title(self):
        return self.display.xdotool("getwindowname", self.id).rstrip("\n")

    def geometry(self):
        """The position of the window's outer corner (its border included) on
        the screen and the size of its inside, in pixels."""
        out = self.display.xdotool("getwindowgeometry", "--shell", self.id)
        values = dict(line.split("=", 1) for line in out.split())
        return Geometry(int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def border_width(self):
        """The X border around the window, in pixels."""
        try:
            with xproto.XConnection(self.display.name, self.display.env["XAUTHORITY"]) as x11:
                return x11.geometry(self.id).border_width
        except (OSError, xproto.XError) as error:
            raise HarnessError("no geometry for window %d: %s" % (self.id, error)) from None

    def focus(self):
        # No window manager runs, so focus is set directly, not "activated".
        self.display.xdotool("windowfocus", "--sync", self.id)

    def key(self, *keys, hold_ms=DEFAULT_HOLD_MS):
        self.focus()
        self.display.key(*keys, hold_ms=hold_ms)

    def origin(self):
        """Where the window's inside begins on the screen."""
        g = self.geometry()
        border = self.border_width()
        return g.x + border, g.y + border

    def click(self, x, y, button=1, hold_ms=DEFAULT_HOLD_MS):
        """Clicks at (x, y) of the window's inside."""
        left, top = self.origin()
        self.display.click(left + x, top + y, button, hold_ms)

    def mouse_move(self, x, y):
        left, top = self.origin()
        self.display.mouse_move(left + x, top + y)
