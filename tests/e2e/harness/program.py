"""The program under test as a process: its environment, its log lines, its
signals and its exit."""

import glob
import os
import re
import signal
import subprocess
import threading
import time
from dataclasses import dataclass

from . import frames, processes
from .processes import HarnessError

LOG_LINE = re.compile(r"^\[(\S+) (ERROR|WARN|INFO|DEBUG|TRACE) +(\S+)\] (.*)$")
ANSI = re.compile(r"\x1b\[[0-9;]*m")
ICD_DIRS = ("/usr/share/vulkan/icd.d", "/etc/vulkan/icd.d")
# Inherited settings that would make a run depend on the machine it runs on.
INHERITED_NOT_KEPT = re.compile(r"^(DISPLAY|XAUTHORITY|WAYLAND_DISPLAY|LANGUAGE|LC_.*|LANG|VELMORIN_.*|SDL_.*|VK_.*"
                                r"|XDG_CONFIG_HOME)$")


@dataclass(frozen=True)
class LogLine:
    text: str  # the whole line without colour codes
    time: str = ""
    level: str = ""  # "" for a line that is not a log record
    target: str = ""
    message: str = ""


def parse_log_line(line):
    text = ANSI.sub("", line.rstrip("\r\n"))
    match = LOG_LINE.match(text)
    if not match:
        return LogLine(text, message=text)
    return LogLine(text, *match.groups())


def find_lavapipe_icd(dirs=ICD_DIRS):
    for directory in dirs:
        found = sorted(glob.glob(os.path.join(directory, "lvp_icd*.json")))
        if found:
            return found[0]
    return None


def program_env(base, config_home, log_filter="warn", display_env=None, extra=None, icd_dirs=ICD_DIRS):
    """The environment the program runs in: `base` without the settings that
    would leak the machine's own (display, language, logging, user folder),
    then ours."""
    env = {k: v for k, v in base.items() if not INHERITED_NOT_KEPT.match(k)}
    env.update({
        "LANG": "C.UTF-8",
        "XDG_CONFIG_HOME": config_home,
        "VELMORIN_LOG": log_filter,
        "VELMORIN_LOG_STYLE": "never",
        "SDL_AUDIODRIVER": "dummy",
        "SDL_VIDEODRIVER": "x11",
    })
    icd = find_lavapipe_icd(icd_dirs)
    if icd:
        env["VK_ICD_FILENAMES"] = icd
    if display_env:
        env.update(display_env)
    if extra:
        env.update(extra)
    return env


class _Stream:
    """A pipe read line by line on a thread and copied into a file."""

    def __init__(self, pipe, path, on_line, parse):
        self.lines = []
        self.closed = False
        self.parse = parse
        self._pipe = pipe
        self._path = path
        self._on_line = on_line
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        with open(self._path, "wb") as copy:
            for raw in iter(self._pipe.readline, b""):
                copy.write(raw)
                copy.flush()
                self._on_line(self, raw.decode("utf-8", "replace"))
        self._pipe.close()
        self._on_line(self, None)

    def join(self, timeout):
        self._thread.join(timeout)


class Program:
    """The program started with `args` and `env`; its standard error is parsed
    into log lines (and copied to program.stderr.log in the output folder)."""

    def __init__(self, path, args, env, out_dir, name="program", draws_frames=True):
        """`draws_frames`: one of our programs, whose frame log the waits count (frames.py); any other
        program is waited on by the clock."""
        self.path = path
        self.draws_frames = draws_frames
        self.args = [str(a) for a in args]
        self.env = env
        self.out_dir = out_dir
        self.name = name
        self._process = None
        self._changed = threading.Condition()
        self._stderr = None
        self._stdout = None

    def start(self):
        if not os.access(self.path, os.X_OK):
            raise HarnessError("no program at %s" % self.path)
        os.makedirs(self.out_dir, exist_ok=True)
        # Its frames are what the harness's waits count (frames.py).
        if self.draws_frames:
            frame_log = self.env.setdefault("VELMORIN_FRAME_LOG",
                                            os.path.join(self.out_dir, self.name + ".frames.log"))
            frames.watch(frames.FrameLog(frame_log, lambda: self._process is not None and self.running))
        else:
            frames.watch(None)
        self._process = processes.spawn([self.path, *self.args], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.out_dir)
        self._stderr = _Stream(self._process.stderr, os.path.join(self.out_dir, self.name + ".stderr.log"),
                               self._line, parse_log_line)
        self._stdout = _Stream(self._process.stdout, os.path.join(self.out_dir, self.name + ".stdout.log"),
                               self._line, lambda text: text.rstrip("\n"))
        return self

    def _line(self, stream, text):
        with self._changed:
            if text is None:
                stream.closed = True
            else:
                # The stream may deliver a line before start() has stored it.
                stream.lines.append(stream.parse(text))
            self._changed.notify_all()

    # --- state ------------------------------------------------------------------

    @property
    def pid(self):
        return self._process.pid

    @property
    def running(self):
        return self._process.poll() is None

    @property
    def returncode(self):
        """The exit code; negative when a signal ended the process."""
        return self._process.poll()

    def log(self):
        """Every standard-error line so far, as LogLine values."""
        with self._changed:
            return list(self._stderr.lines)

    def messages(self, target=None):
        return [l.message for l in self.log() if l.level and (target is None or l.target == target)]

    def stdout(self):
        with self._changed:
            return "\n".join(self._stdout.lines)

    def wait_for_log(self, pattern, timeout_s=10.0, start=0):
        """The first log line from index `start` on whose message contains
        `pattern` (a text, or a compiled regular expression searched in the
        message). Fails at the time-out, or as soon as the program has ended
        and its output is read to the end."""
        def found(line):
            if isinstance(pattern, re.Pattern):
                return pattern.search(line.message) is not None
            return pattern in line.message

        deadline = frames.Deadline(timeout_s)
        with self._changed:
            while True:
                for line in self._stderr.lines[start:]:
                    if found(line):
                        return line
                if self._stderr.closed:
                    reason = "the program ended (%s)" % self._process.wait()
                    break
                if deadline.passed():
                    reason = "%.0f s passed" % timeout_s
                    break
                self._changed.wait(deadline.left())
        tail = "\n".join(l.text for l in self._stderr.lines[-15:])
        raise HarnessError("no log line with %r: %s. Last lines:\n%s" % (pattern, reason, tail))

    def wait_for_log_index(self, pattern, timeout_s=10.0, start=0):
        """As wait_for_log, the index of that line in the log."""
        line = self.wait_for_log(pattern, timeout_s, start)
        with self._changed:
            return self._stderr.lines.index(line, start)

    def interrupt_ready(self, number=signal.SIGINT):
        """True once signal `number` no longer ends the process by its default
        action: the program blocks its interrupt signals in the main thread
        and waits for them on a thread of its own."""
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith("SigBlk:"):
                        return bool(int(line.split(":", 1)[1], 16) & (1 << (number - 1)))
        except OSError:
            return False
        return False

    # --- ending -------------------------------------------------------------------

    def send_signal(self, number=signal.SIGINT, wait_ready_s=5.0):
        """Sends `number` to the program once it is ready to handle it (a
        signal that arrives earlier would end it by its default action)."""
        if not processes.poll_until(lambda: self.interrupt_ready(number) or not self.running, wait_ready_s):
            raise HarnessError("the program did not block signal %d within %.0f s" % (number, wait_ready_s))
        if self.running:
            self._process.send_signal(number)

    def wait_exit(self, timeout_s=10.0):
        """The exit code once the program has ended (negative: ended by that
        signal); fails when it still runs after the time-out. Its output is
        read to the end before this returns."""
        code = processes.wait(self._process, timeout_s)
        if code is None:
            raise HarnessError("the program still runs after %.0f s" % timeout_s)
        for stream in (self._stderr, self._stdout):
            stream.join(5)
        return code

    def stop(self, grace_s=5.0):
        """Ends the program if it still runs (SIGINT first, as a user would);
        returns its exit code."""
        if self._process is None:
            return None
        code = processes.end(self._process, grace_s, signal.SIGINT)
        for stream in (self._stderr, self._stdout):
            stream.join(5)
        return code
