"""Child processes of a test run, each in its own process group, so that one
call ends a child with whatever it started, and nothing outlives the run even
when the runner itself is killed."""

import atexit
import os
import signal
import subprocess
import time

from . import frames

_children = {}


class HarnessError(AssertionError):
    """Something the harness was asked to do did not happen; fails the test."""


def spawn(argv, **kwargs):
    process = subprocess.Popen(argv, start_new_session=True, **kwargs)
    _children[process.pid] = process
    return process


def end(process, grace_s=3.0, first_signal=signal.SIGTERM):
    """Ends `process` and its group: `first_signal`, then SIGKILL after the
    grace time. Returns its return code (negative: killed by that signal)."""
    if process.poll() is None:
        _signal_group(process, first_signal)
        try:
            process.wait(grace_s)
        except subprocess.TimeoutExpired:
            pass
    # Whatever the child left in its group goes too.
    _signal_group(process, signal.SIGKILL)
    code = process.wait(5)
    _children.pop(process.pid, None)
    return code


def wait(process, timeout_s):
    """The return code, or None when `process` still runs after the time-out."""
    try:
        return process.wait(timeout_s)
    except subprocess.TimeoutExpired:
        return None


def _signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except (ProcessLookupError, PermissionError):
        pass


def kill_all():
    for process in list(_children.values()):
        _signal_group(process, signal.SIGKILL)
        try:
            process.wait(2)
        except subprocess.TimeoutExpired:
            pass
    _children.clear()


def running_children():
    return [p for p in _children.values() if p.poll() is None]


def _on_fatal_signal(number, _frame):
    kill_all()
    os._exit(128 + number)


def install_safety_net():
    """Kill every child when the runner exits or is told to stop (CTest's
    time-out, Ctrl+C)."""
    atexit.register(kill_all)
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, _on_fatal_signal)


def poll_until(predicate, timeout_s, interval_s=0.05):
    """Calls `predicate` until it returns something true or the wait has run
    out (its time, and the frames that time holds: see frames.py); returns its
    last result."""
    deadline = frames.Deadline(timeout_s)
    while True:
        result = predicate()
        if result or deadline.passed():
            return result
        time.sleep(interval_s)
