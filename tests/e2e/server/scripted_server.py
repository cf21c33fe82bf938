#!/usr/bin/env python3
"""A game server that follows a script, for the end-to-end tests.

It listens on 127.0.0.1, accepts the client's connections one after another,
decodes the JSON values the client writes back to back, records each of them in
a JSON-lines log and answers as the script says. It always ends by itself: when
its script is done and the client has gone, or when its time-out runs out.

Script (JSON object, or the same as a Python dict):

    {
      "timeout_s": 30,                       # optional, whole run
      "steps": [                             # run in order
        {"expect": "FindOpponent",           # wait for a matching request
         "hold": true,                       # then wait for the test's release
         "delay_ms": 100,                    # then wait (optional)
         "send": [{"FindOpponent": []}],     # then write these values
         "separator": "",                    # between and after values (optional)
         "chunk_bytes": 3, "chunk_gap_ms": 5,  # split what is written (optional)
         "raw": "{\"Board\":",               # write these bytes as they are
         "raw_hex": "ff00",                  # or these
         "close": true},                     # then close the connection
        {"expect_close": true}               # wait until the client closes
      ],
      "rules": [                             # answer every matching request
        {"on": "EndTurn", "send": ["..."]}   # that no waiting step takes
      ]
    }

A step's parts run in the order expect, expect_close, hold, delay_ms, send,
raw, raw_hex, close. A hold waits until the test releases it (SIGUSR1, or
release() in-process), so that the test can look at the screen between two
answers; a release that comes early is kept for the next hold. A step that needs a connection waits for one. A request that
arrives while no step waits for it stays in the connection's inbox, where later
steps find it; leftovers are logged as "unmatched" when the connection ends.

Substitution: in the values of a step's or a rule's "send", an object
{"$request": PATH} stands for a part of a request the client sent, so an
answer can carry what only the client knows (its fresh player id). PATH is a
list of object keys (texts) and list indices (integers) from the request's top:
{"$request": ["FindOpponent", 0]} is the first element of a FindOpponent
request's payload, {"$request": []} the whole request. It takes the request the
step (or the rule) matched; in a step without "expect", the one the latest
earlier step matched; {"$request": PATH, "step": N} the one step N matched.
A path the request does not have is logged as "substitution_failed", that step
or rule sends nothing, and the server's exit code is 2.

Patterns: "*" matches anything; an object matches an object holding at least
its keys with matching values; a list matches a list of the same length,
element by element; anything else must be equal. At the top level a text also
matches an object whose only key is that text ("FindOpponent" matches
{"FindOpponent": [...]}), so a variant can be named without its payload.

Log events (one JSON object per line, "t" in seconds since the start):
listening, connected, request, matched, released, sent, send_skipped, closed,
client_closed, replaced, unmatched, malformed, substitution_failed, step_done,
timeout, stopped, finished.

Exit codes: 0 every step ran; 1 time-out or stop with steps left; 2 bad script
or command line, or a failed substitution.
"""

import argparse
import json
import os
import selectors
import signal
import socket
import sys
import threading
import time

MAX_BUFFER_BYTES = 1 << 20
DEFAULT_TIMEOUT_S = 30.0
STEP_KEYS = {"expect", "expect_close", "hold", "delay_ms", "send", "separator", "chunk_bytes", "chunk_gap_ms",
             "raw", "raw_hex", "close", "note"}
NEEDS_CONNECTION = {"expect", "send", "raw", "raw_hex", "close"}
RULE_KEYS = {"on", "send", "separator", "note"}
SCRIPT_KEYS = {"timeout_s", "steps", "rules"}
WHITESPACE = " \t\n\r"
STRUCTURAL = WHITESPACE + "{}[],:\""


class ScriptError(ValueError):
    pass


class MalformedStream(ValueError):
    """Bytes that can never become JSON. `values` holds what was decoded
    before them."""

    def __init__(self, message, values=()):
        super().__init__(message)
        self.values = list(values)


# --- Decoding ------------------------------------------------------------------

def _value_end(text, start):
    """Index just past the JSON value that starts at `start`, or None while the
    text may still be the beginning of one. Only finds the extent: the value
    itself is checked by the JSON decoder afterwards."""
    first = text[start]
    if first in "{[":
        depth = 0
        in_string = False
        escaped = False
        for i in range(start, len(text)):
            c = text[i]
            if in_string:
                if escaped:
                    escaped = False
                elif c == "\\":
                    escaped = True
                elif c == '"':
                    in_string = False
            elif c == '"':
                in_string = True
            elif c in "{[":
                depth += 1
            elif c in "}]":
                depth -= 1
                if depth == 0:
                    return i + 1
        return None
    if first == '"':
        escaped = False
        for i in range(start + 1, len(text)):
            c = text[i]
            if escaped:
                escaped = False
            elif c == "\\":
                escaped = True
            elif c == '"':
                return i + 1
        return None
    # A number or literal ends at the next delimiter; at the end of the text it
    # might go on.
    for i in range(start, len(text)):
        if text[i] in STRUCTURAL:
            if i == start:
                raise MalformedStream("unexpected %r" % text[i])
            return i
    return None


class JsonStreamDecoder:
    """Turns a byte stream of back-to-back JSON values into the values, keeping
    an incomplete value (or UTF-8 sequence) until the rest arrives."""

    def __init__(self, max_bytes=MAX_BUFFER_BYTES):
        self._bytes = b""
        self._text = ""
        self._max_bytes = max_bytes
        self._decoder = json.JSONDecoder()

    @property
    def pending(self):
        return self._text

    def feed(self, data):
        """Returns a list of (value, raw text) for every value completed by
        `data`. Raises MalformedStream on bytes that can never become JSON."""
        self._bytes += data
        invalid = None
        try:
            self._text += self._bytes.decode("utf-8")
            self._bytes = b""
        except UnicodeDecodeError as error:
            self._text += self._bytes[:error.start].decode("utf-8")
            if error.reason == "unexpected end of data":
                self._bytes = self._bytes[error.start:]  # a character cut at the end
            else:
                invalid = "invalid UTF-8: %s" % error
                self._bytes = b""
        values = self._decode_values()
        if invalid is None and len(self._text.encode("utf-8")) > self._max_bytes:
            invalid = "more than %d bytes without a complete value" % self._max_bytes
        if invalid is not None:
            self._text = ""
            raise MalformedStream(invalid, values)
        return values

    def _decode_values(self):
        values = []
        position = 0
        while True:
            while position < len(self._text) and self._text[position] in WHITESPACE:
                position += 1
            if position == len(self._text):
                break
            try:
                end = _value_end(self._text, position)
                if end is None:
                    break
                raw = self._text[position:end]
                try:
                    value, used = self._decoder.raw_decode(raw)
                except (json.JSONDecodeError, RecursionError) as error:
                    raise MalformedStream("%s in %r" % (error, raw[:200])) from None
                if used != len(raw):
                    raise MalformedStream("trailing characters in %r" % raw[:200])
            except MalformedStream as error:
                # The stream cannot be resynchronised: nothing of it is kept.
                self._text = ""
                self._bytes = b""
                raise MalformedStream(str(error), values) from None
            values.append((value, raw))
            position = end
        self._text = self._text[position:]
        return values


# --- Patterns and scripts ----------------------------------------------------------

def matches(pattern, value, top=True):
    if pattern == "*":
        return True
    if top and isinstance(pattern, str) and isinstance(value, dict):
        return len(value) == 1 and pattern in value
    if isinstance(pattern, dict):
        return isinstance(value, dict) and all(
            key in value and matches(sub, value[key], False) for key, sub in pattern.items())
    if isinstance(pattern, list):
        return (isinstance(value, list) and len(pattern) == len(value)
                and all(matches(p, v, False) for p, v in zip(pattern, value)))
    # bool is an int in Python: keep true apart from 1.
    return type(pattern) is type(value) and pattern == value or (
        isinstance(pattern, (int, float)) and not isinstance(pattern, bool)
        and isinstance(value, (int, float)) and not isinstance(value, bool) and pattern == value)


def _check_number(where, value, key, minimum=0):
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value < minimum:
        raise ScriptError("%s: %s must be a number >= %s" % (where, key, minimum))


def validate_script(script):
    """Raises ScriptError with the first fault; returns the script."""
    if not isinstance(script, dict):
        raise ScriptError("the script must be an object")
    unknown = set(script) - SCRIPT_KEYS
    if unknown:
        raise ScriptError("unknown script keys: %s" % ", ".join(sorted(unknown)))
    if "timeout_s" in script:
        _check_number("script", script["timeout_s"], "timeout_s")
    steps = script.get("steps", [])
    rules = script.get("rules", [])
    if not isinstance(steps, list) or not isinstance(rules, list):
        raise ScriptError("steps and rules must be lists")
    for index, step in enumerate(steps):
        where = "step %d" % index
        if not isinstance(step, dict) or not step:
            raise ScriptError("%s must be a non-empty object" % where)
        unknown = set(step) - STEP_KEYS
        if unknown:
            raise ScriptError("%s: unknown keys: %s" % (where, ", ".join(sorted(unknown))))
        _check_common(where, step)
        for key in ("delay_ms", "chunk_gap_ms"):
            if key in step:
                _check_number(where, step[key], key)
        if "chunk_bytes" in step:
            _check_number(where, step["chunk_bytes"], "chunk_bytes", 1)
            if not isinstance(step["chunk_bytes"], int):
                raise ScriptError("%s: chunk_bytes must be an integer" % where)
        if "raw" in step and not isinstance(step["raw"], str):
            raise ScriptError("%s: raw must be a text" % where)
        if "raw_hex" in step:
            try:
                bytes.fromhex(step["raw_hex"])
            except (TypeError, ValueError):
                raise ScriptError("%s: raw_hex must be hexadecimal digits" % where) from None
        for key in ("close", "expect_close", "hold"):
            if key in step and not isinstance(step[key], bool):
                raise ScriptError("%s: %s must be true or false" % (where, key))
        if "expect" in step and step.get("expect_close"):
            raise ScriptError("%s: expect and expect_close exclude each other" % where)
        for _, source in _references(step.get("send", [])):
            if source is None:
                if not any("expect" in earlier for earlier in steps[:index + 1]):
                    raise ScriptError("%s: $request names no request: no step up to it expects one" % where)
            elif (isinstance(source, bool) or not isinstance(source, int) or not 0 <= source <= index
                  or "expect" not in steps[source]):
                raise ScriptError("%s: $request's step must be this or an earlier step with expect" % where)
    for index, rule in enumerate(rules):
        where = "rule %d" % index
        if not isinstance(rule, dict) or "on" not in rule:
            raise ScriptError("%s must be an object with \"on\"" % where)
        unknown = set(rule) - RULE_KEYS
        if unknown:
            raise ScriptError("%s: unknown keys: %s" % (where, ", ".join(sorted(unknown))))
        _check_common(where, rule)
        if any(source is not None for _, source in _references(rule.get("send", []))):
            raise ScriptError("%s: a rule's $request names the request it matched, without step" % where)
    return script


def _check_common(where, entry):
    if "send" in entry and not isinstance(entry["send"], list):
        raise ScriptError("%s: send must be a list of values" % where)
    for path, _ in _references(entry.get("send", [])):
        if not isinstance(path, list) or not all(
                isinstance(key, str) or isinstance(key, int) and not isinstance(key, bool) for key in path):
            raise ScriptError("%s: a $request path must be a list of keys and indices" % where)
    if "separator" in entry and not isinstance(entry["separator"], str):
        raise ScriptError("%s: separator must be a text" % where)


REQUEST_REFERENCE = "$request"


def _reference(value):
    """The (path, step) of a {"$request": ...} object, or None for any other value."""
    if isinstance(value, dict) and REQUEST_REFERENCE in value and set(value) <= {REQUEST_REFERENCE, "step"}:
        return value[REQUEST_REFERENCE], value.get("step")
    return None


def _references(value):
    """Every (path, step) named inside `value`, however deep."""
    reference = _reference(value)
    if reference is not None:
        yield reference
    elif isinstance(value, dict):
        for sub in value.values():
            yield from _references(sub)
    elif isinstance(value, list):
        for sub in value:
            yield from _references(sub)


class SubstitutionError(LookupError):
    pass


def resolve_path(request, path):
    """The part of `request` at `path`; SubstitutionError when it has none."""
    value = request
    for index, key in enumerate(path):
        if isinstance(key, str) and isinstance(value, dict) and key in value:
            value = value[key]
        elif (isinstance(key, int) and not isinstance(key, bool) and isinstance(value, list)
              and 0 <= key < len(value)):
            value = value[key]
        else:
            raise SubstitutionError("the request has no %r at %r" % (key, path[:index]))
    return value


def substitute(value, requests):
    """`value` with every {"$request": PATH[, "step": N]} replaced by that part
    of requests[N] (requests[None] for one without "step")."""
    reference = _reference(value)
    if reference is not None:
        path, step = reference
        if requests.get(step) is None:
            raise SubstitutionError("no request matched %s" % ("step %d" % step if step is not None else "yet"))
        return resolve_path(requests[step], path)
    if isinstance(value, dict):
        return {key: substitute(sub, requests) for key, sub in value.items()}
    if isinstance(value, list):
        return [substitute(sub, requests) for sub in value]
    return value


def encode_values(values, separator=""):
    """The bytes for `values`, each in compact form, followed by `separator`."""
    return "".join(json.dumps(v, separators=(",", ":"), ensure_ascii=False) + separator
                   for v in values).encode("utf-8")


# --- The server ------------------------------------------------------------------

class _Connection:
    def __init__(self, sock, number):
        self.sock = sock
        self.number = number
        self.decoder = JsonStreamDecoder()
        self.inbox = []  # (value, raw), oldest first


class ScriptedServer:
    def __init__(self, script, log_path, port=0, timeout_s=None):
        self.script = validate_script(script)
        self.steps = self.script.get("steps", [])
        self.rules = self.script.get("rules", [])
        self.timeout_s = float(timeout_s if timeout_s is not None
                               else self.script.get("timeout_s", DEFAULT_TIMEOUT_S))
        self._log = open(log_path, "w", encoding="utf-8")
        self._start = time.monotonic()
        self._stop = threading.Event()
        self._listener = socket.create_server(("127.0.0.1", port))
        self._listener.setblocking(False)
        self.port = self._listener.getsockname()[1]
        self._selector = selectors.DefaultSelector()
        self._selector.register(self._listener, selectors.EVENT_READ)
        self._conn = None
        self._connections = 0
        self._step = 0
        self._phase = "begin"  # begin, expect, close, hold, delay, act
        self._releases = 0  # counted up by release(); an int is safe from a signal handler
        self._holds = 0  # holds passed
        self._delay_until = None
        self._matched = {}  # step number -> the request it matched; None -> the latest
        self._substitution_failed = False
        self.log("listening", port=self.port, steps=len(self.steps), rules=len(self.rules))

    # Stopping and releasing are safe from another thread or a signal handler.
    def stop(self):
        self._stop.set()

    def release(self):
        self._releases += 1

    def log(self, event, **fields):
        record = {"t": round(time.monotonic() - self._start, 3), "event": event}
        record.update(fields)
        self._log.write(json.dumps(record, ensure_ascii=False) + "\n")
        self._log.flush()

    @property
    def steps_done(self):
        return self._step >= len(self.steps)

    def serve(self):
        deadline = self._start + self.timeout_s
        try:
            while True:
                self._advance()
                if self._stop.is_set():
                    self.log("stopped", pending_step=None if self.steps_done else self._step)
                    break
                if self.steps_done and self._connections > 0 and self._conn is None:
                    break
                now = time.monotonic()
                if now >= deadline:
                    self.log("timeout", pending_step=None if self.steps_done else self._step)
                    break
                wait = min(0.05, deadline - now)
                if self._delay_until is not None:
                    wait = max(0.0, min(wait, self._delay_until - now))
                for key, _ in self._selector.select(wait):
                    if key.fileobj is self._listener:
                        self._accept()
                    else:
                        self._receive(key.fileobj)
        finally:
            if self._conn is not None:
                self._close("server")
            self._selector.close()
            self._listener.close()
            code = 2 if self._substitution_failed else 0 if self.steps_done else 1
            self.log("finished", exit_code=code)
            self._log.close()
        return code

    def _accept(self):
        try:
            sock, peer = self._listener.accept()
        except (BlockingIOError, InterruptedError):
            return
        if self._conn is not None:
            # The client drops its old connection when it connects again; the
            # end of the old one may not have been read yet.
            self.log("replaced", conn=self._conn.number)
            self._close(None)
        self._connections += 1
        sock.setblocking(False)
        self._conn = _Connection(sock, self._connections)
        self._selector.register(sock, selectors.EVENT_READ)
        self.log("connected", conn=self._conn.number, peer="%s:%d" % peer[:2])

    def _receive(self, sock):
        conn = self._conn
        if conn is None or sock is not conn.sock:
            return  # a connection replaced earlier in the same wake-up
        try:
            data = conn.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError as error:
            self.log("client_closed", conn=conn.number, reason=str(error))
            self._close(None)
            return
        if not data:
            self.log("client_closed", conn=conn.number, reason="end of stream")
            self._close(None)
            return
        malformed = None
        try:
            values = conn.decoder.feed(data)
        except MalformedStream as error:
            malformed, values = error, error.values
        for value, raw in values:
            conn.inbox.append((value, raw))
            self.log("request", conn=conn.number, value=value, raw=raw)
        self._dispatch()
        if malformed is not None and self._conn is conn:
            self.log("malformed", conn=conn.number, error=str(malformed))
            self._close("server")

    def _dispatch(self):
        conn = self._conn
        remaining = []
        for value, raw in conn.inbox:
            if self._phase == "expect" and matches(self.steps[self._step]["expect"], value):
                self.log("matched", conn=conn.number, step=self._step, raw=raw)
                self._matched[self._step] = self._matched[None] = value
                self._phase = "hold"
                continue
            rule = next((i for i, r in enumerate(self.rules) if matches(r["on"], value)), None)
            if rule is not None:
                self.log("matched", conn=conn.number, rule=rule, raw=raw)
                entry = self.rules[rule]
                data = self._encode(entry, {None: value}, rule=rule)
                if data:
                    self._write(data)
                if self._conn is None:
                    return
                continue
            remaining.append((value, raw))
        conn.inbox = remaining

    def _advance(self):
        """Runs steps as far as they can go without waiting."""
        while not self.steps_done and not self._stop.is_set():
            step = self.steps[self._step]
            if self._phase == "begin":
                if self._conn is None and NEEDS_CONNECTION & set(step):
                    return
                self._phase = "expect" if "expect" in step else "close" if step.get("expect_close") else "hold"
                if self._phase == "expect":
                    self._dispatch()
                continue
            if self._phase == "expect":
                return
            if self._phase == "close":
                if self._conn is not None or self._connections == 0:
                    return
                self._phase = "hold"
                continue
            if self._phase == "hold":
                if step.get("hold"):
                    if self._releases <= self._holds:
                        return
                    self._holds += 1
                    self.log("released", step=self._step)
                self._phase = "delay"
                continue
            if self._phase == "delay":
                if self._delay_until is None and step.get("delay_ms"):
                    self._delay_until = time.monotonic() + step["delay_ms"] / 1000.0
                if self._delay_until is not None:
                    if time.monotonic() < self._delay_until:
                        return
                    self._delay_until = None
                self._phase = "act"
                continue
            self._act(step)
            self.log("step_done", step=self._step, note=step.get("note"))
            self._step += 1
            self._phase = "begin"

    def _act(self, step):
        data = self._encode(step, self._matched, step=self._step)
        if data is not None:
            data += step.get("raw", "").encode("utf-8") + bytes.fromhex(step.get("raw_hex", ""))
        if data:
            if self._conn is None:
                self.log("send_skipped", step=self._step, reason="no connection")
            else:
                self._write(data, step.get("chunk_bytes"), step.get("chunk_gap_ms", 0))
        if step.get("close") and self._conn is not None:
            self._close("server")

    def _encode(self, entry, requests, **where):
        """The bytes of an entry's "send", or None when a substitution fails."""
        try:
            values = substitute(entry.get("send", []), requests)
        except SubstitutionError as error:
            self.log("substitution_failed", reason=str(error), **where)
            self._substitution_failed = True
            return None
        return encode_values(values, entry.get("separator", ""))

    def _write(self, data, chunk_bytes=None, gap_ms=0):
        conn = self._conn
        size = chunk_bytes or len(data)
        try:
            conn.sock.setblocking(True)
            conn.sock.settimeout(5.0)
            for offset in range(0, len(data), size):
                if offset and gap_ms:
                    time.sleep(gap_ms / 1000.0)
                conn.sock.sendall(data[offset:offset + size])
            conn.sock.setblocking(False)
        except OSError as error:
            self.log("client_closed", conn=conn.number, reason="write failed: %s" % error)
            self._close(None)
            return
        self.log("sent", conn=conn.number, bytes=len(data), text=data.decode("utf-8", "replace"))

    def _close(self, by):
        conn = self._conn
        for value, raw in conn.inbox:
            self.log("unmatched", conn=conn.number, raw=raw)
        if conn.decoder.pending.strip():
            self.log("unmatched", conn=conn.number, raw=conn.decoder.pending, incomplete=True)
        self._selector.unregister(conn.sock)
        if by == "server":
            try:
                conn.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.log("closed", conn=conn.number)
        conn.sock.close()
        self._conn = None
        if self._phase == "expect":
            # What was waiting for a request now waits on the next connection.
            self._phase = "begin"


def load_script(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Scripted game server for the end-to-end tests.")
    parser.add_argument("--script", required=True, help="the script, a JSON file")
    parser.add_argument("--log", required=True, help="where to write the JSON-lines log")
    parser.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    parser.add_argument("--port-file", help="write the port number here once listening")
    parser.add_argument("--timeout", type=float, help="seconds before giving up (overrides the script)")
    args = parser.parse_args(argv)
    try:
        server = ScriptedServer(load_script(args.script), args.log, args.port, args.timeout)
    except (OSError, ValueError) as error:
        print("scripted_server: %s" % error, file=sys.stderr)
        return 2
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda *_: server.stop())
    signal.signal(signal.SIGUSR1, lambda *_: server.release())
    if args.port_file:
        temporary = args.port_file + ".part"
        with open(temporary, "w") as f:
            f.write("%d\n" % server.port)
        os.replace(temporary, args.port_file)
    print("PORT %d" % server.port, flush=True)
    return server.serve()


if __name__ == "__main__":
    sys.exit(main())
