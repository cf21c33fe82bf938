"""Waits counted in the frames the program draws.

Every wait of the harness is written as a time, sized for a quiet machine; on a
loaded one the program draws fewer frames in that time, so a wait only gives up
once its time has passed and the program has drawn the frames that time holds
at FRAMES_PER_SECOND (or the program no longer runs). WALL_CAP_FACTOR times the
time is the most any wait lasts, so that a hung run still fails. A case's own
time limit (WallLimit) and the scripted server's are stretched the same way.

The frames are the lines of the program's frame log (VELMORIN_FRAME_LOG), which
the harness asks every program it starts to write."""

import math
import os
import time

# The frame rate the waits were sized at: the battle draws about 7 frames a second on a quiet machine.
FRAMES_PER_SECOND = 5
WALL_CAP_FACTOR = 4
# The engine advances its clock by at most this much a frame, however long the frame took.
MAX_FRAME_STEP_S = 0.25


class FrameLog:
    """The lines of one frame log, counted as the file grows. Programs append to
    the log: the lines already there when it is watched are another run's."""

    def __init__(self, path, running=lambda: True):
        self.path = path
        self.running = running
        try:
            self._offset = os.path.getsize(path)
        except OSError:
            self._offset = 0
        self._count = 0

    def count(self):
        try:
            with open(self.path, "rb") as log:
                log.seek(self._offset)
                chunk = log.read()
        except OSError:
            return self._count
        # A line still being written is counted once it ends.
        end = chunk.rfind(b"\n") + 1
        self._count += chunk.count(b"\n", 0, end)
        self._offset += end
        return self._count


_watched = None
_counted_before = 0  # frames of the programs watched before the current one


def watch(frame_log):
    """The frame log that the waits count from now on (the program started last)."""
    global _watched, _counted_before
    if _watched is not None:
        _counted_before += _watched.count()
    _watched = frame_log


def total():
    """Frames drawn by every program watched so far, the current one's included."""
    return _counted_before + (_watched.count() if _watched is not None else 0)


def drawn():
    """Frames drawn so far by the watched program, or None when none is watched or it has ended."""
    if _watched is None or not _watched.running():
        return None
    return _watched.count()


class Deadline:
    """A wait of `timeout_s`, given up only once that time has passed and the frames it holds were drawn."""

    def __init__(self, timeout_s):
        self.timeout_s = timeout_s
        self.start = time.monotonic()
        self.first_frame = drawn()

    def passed(self):
        elapsed = time.monotonic() - self.start
        if elapsed < self.timeout_s:
            return False
        if elapsed >= self.timeout_s * WALL_CAP_FACTOR or self.first_frame is None:
            return True
        now = drawn()
        return now is None or now - self.first_frame >= self.timeout_s * FRAMES_PER_SECOND

    def left(self, longest_s=0.2):
        """How long a blocking wait may sleep before it looks again."""
        return max(min(self.start + self.timeout_s - time.monotonic(), longest_s), 0.02)


class WallLimit:
    """A case's limit of `limit_s`: past it, the case may go on only while the programs have drawn fewer
    frames than that time holds at FRAMES_PER_SECOND (the machine is slow, not the case hung), and never
    past WALL_CAP_FACTOR times the limit."""

    def __init__(self, limit_s):
        self.limit_s = limit_s
        self.start = time.monotonic()
        self.first_frame = total()

    def more_s(self):
        """Seconds the case may still run before it is looked at again; 0: its time is up."""
        elapsed = time.monotonic() - self.start
        left = self.limit_s * WALL_CAP_FACTOR - elapsed
        if left <= 0 or total() - self.first_frame >= self.limit_s * FRAMES_PER_SECOND:
            return 0
        return max(1, min(5, int(left)))


def settle(seconds, interval_s=0.05):
    """Lets the program's clock run at least `seconds`: that much time and the frames that carry it."""
    frames = math.ceil(seconds / MAX_FRAME_STEP_S) + 1
    start, first = time.monotonic(), drawn()
    while True:
        elapsed = time.monotonic() - start
        now = drawn()
        if elapsed >= seconds and (first is None or now is None or now - first >= frames):
            return
        if elapsed >= max(seconds, 1.0) * WALL_CAP_FACTOR * 4:
            return
        time.sleep(interval_s)
