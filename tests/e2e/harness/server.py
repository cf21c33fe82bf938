"""The scripted game server as a process of the test, and its log."""

import json
import os
import signal
import subprocess
import sys

from . import processes
from .processes import HarnessError

SERVER_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "server")
SERVER_SCRIPT = os.path.join(SERVER_DIR, "scripted_server.py")
sys.path.insert(0, SERVER_DIR)

from scripted_server import matches, validate_script  # noqa: E402


class ServerProcess:
    """Starts scripted_server.py with `script` (a dict); the script, the port
    and the log (server.jsonl) are files of the output folder."""

    def __init__(self, script, out_dir, timeout_s=25.0, name="server"):
        validate_script(script)
        self.script = script
        self.out_dir = out_dir
        self.timeout_s = timeout_s
        self.name = name
        self.port = None
        self.log_path = os.path.join(out_dir, name + ".jsonl")
        self._process = None

    def start(self, ready_timeout_s=10.0):
        os.makedirs(self.out_dir, exist_ok=True)
        script_path = os.path.join(self.out_dir, self.name + ".script.json")
        port_path = os.path.join(self.out_dir, self.name + ".port")
        with open(script_path, "w", encoding="utf-8") as f:
            json.dump(self.script, f, indent=1, ensure_ascii=False)
        if os.path.exists(port_path):
            os.remove(port_path)
        with open(os.path.join(self.out_dir, self.name + ".stderr.log"), "wb") as err:
            self._process = processes.spawn(
                [sys.executable, SERVER_SCRIPT, "--script", script_path, "--log", self.log_path,
                 "--port-file", port_path, "--timeout", str(self.timeout_s)],
                stdout=subprocess.DEVNULL, stderr=err)
        def port_written():
            return os.path.exists(port_path) or self._process.poll() is not None
        processes.poll_until(port_written, ready_timeout_s)
        if not os.path.exists(port_path):
            code = self._process.poll()
            processes.end(self._process)
            raise HarnessError("the scripted server did not start (%s); see %s.stderr.log"
                               % (code if code is not None else "no port within %.0f s" % ready_timeout_s,
                                  self.name))
        with open(port_path) as f:
            self.port = int(f.read())
        return self

    @property
    def running(self):
        return self._process is not None and self._process.poll() is None

    def events(self, kind=None):
        """The log records so far, optionally only those of one kind."""
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            records = []
            for line in f:
                if line.endswith("\n"):  # a line still being written waits
                    records.append(json.loads(line))
        return [r for r in records if kind is None or r["event"] == kind]

    def requests(self):
        """Every request received so far, as decoded values."""
        return [r["value"] for r in self.events("request")]

    def wait_for_event(self, predicate, timeout_s=10.0):
        """The first record for which `predicate(record)` is true."""
        def find():
            return next((r for r in self.events() if predicate(r)), None)
        found = processes.poll_until(find, timeout_s)
        if found is None:
            raise HarnessError("no such server event within %.0f s; log: %s" % (timeout_s, self.log_path))
        return found

    def wait_for_request(self, pattern, timeout_s=10.0, start=0):
        """The first request matching `pattern` (the script's pattern form)
        among those from the start-th on (start: a count of requests() taken
        before the action that sends it)."""
        def find():
            return next((r for r in self.requests()[start:] if matches(pattern, r)), None)
        found = processes.poll_until(find, timeout_s)
        if found is None:
            raise HarnessError("no request like %s within %.0f s; log: %s" % (json.dumps(pattern), timeout_s,
                                                                                self.log_path))
        return found

    def wait_exit(self, timeout_s=10.0):
        """The server's exit code once it ends by itself: 0 when every step
        ran, 1 when steps were left."""
        code = processes.wait(self._process, timeout_s)
        if code is None:
            raise HarnessError("the scripted server still runs after %.0f s" % timeout_s)
        return code

    def release(self):
        """Lets the server's next hold step go on (one release per hold)."""
        if not self.running:
            raise HarnessError("the scripted server is not running; log: %s" % self.log_path)
        self._process.send_signal(signal.SIGUSR1)

    def stop(self):
        """Stops the server; its exit code says whether every step ran."""
        if self._process is None:
            return None
        # A server that has logged its end is exiting: a signal now could kill it
        # after its handlers are gone.
        if self.events("finished"):
            code = processes.wait(self._process, 5.0)
            if code is not None:
                return code
        return processes.end(self._process)
