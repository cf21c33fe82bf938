"""Unit tests of the scripted game server: its stream decoder, its patterns,
its script checks, and a live server driven by a socket client in-process."""

import json
import os
import socket
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scripted_server as ss  # noqa: E402

STREAM = ('"NewBoard"{"MoveCharacter":["c}7\\"",{"i":3,"j":4}]}'
          '\n{"FindOpponent":["id","Zoé",[]]}[1,2.5,true,null] 42 "EndTurn"')
STREAM_VALUES = ["NewBoard", {"MoveCharacter": ['c}7"', {"i": 3, "j": 4}]},
                 {"FindOpponent": ["id", "Zoé", []]}, [1, 2.5, True, None], 42, "EndTurn"]


class DecoderTest(unittest.TestCase):
    def test_every_split_of_a_stream_gives_the_same_values(self):
        data = STREAM.encode("utf-8")
        # Every cut point, including inside the two-byte "é" and inside escapes.
        for cut in range(len(data) + 1):
            decoder = ss.JsonStreamDecoder()
            got = decoder.feed(data[:cut]) + decoder.feed(data[cut:])
            self.assertEqual([v for v, _ in got], STREAM_VALUES, "cut at %d" % cut)
        decoder = ss.JsonStreamDecoder()
        got = []
        for i in range(len(data)):
            got += decoder.feed(data[i:i + 1])
        self.assertEqual([v for v, _ in got], STREAM_VALUES)
        self.assertEqual(got[1][1], '{"MoveCharacter":["c}7\\"",{"i":3,"j":4}]}')

    def test_values_that_may_go_on_are_kept(self):
        decoder = ss.JsonStreamDecoder()
        for part in ['{"a":[1,', '"x', '\\"', '"', ']}', "12"]:
            self.assertEqual(decoder.feed(part.encode()), [] if part != "]}" else [({"a": [1, 'x"']}, '{"a":[1,"x\\""]}')])
        # A number at the end of the stream might have more digits.
        self.assertEqual(decoder.pending, "12")
        self.assertEqual(decoder.feed(b"3 "), [(123, "123")])
        self.assertEqual(decoder.feed(b"  \n\t"), [])

    def test_bytes_that_cannot_become_json_are_refused(self):
        cases = {
            "closing bracket first": b"}",
            "comma first": b',"NewBoard"',
            "trailing comma": b"[1,]",
            "missing colon": b'{"a" 1}',
            "mismatched brackets": b"[1}",
            "bare word": b"hello ",
            "invalid utf-8": b'"\xff"',
            "too deep": b"[" * 100000 + b"]" * 100000,
        }
        for name, data in cases.items():
            with self.subTest(name):
                decoder = ss.JsonStreamDecoder(max_bytes=1 << 21)
                with self.assertRaises(ss.MalformedStream) as caught:
                    decoder.feed(b'"EndTurn"' + data)
                self.assertEqual(caught.exception.values, [("EndTurn", '"EndTurn"')])
        with self.assertRaises(ss.MalformedStream):
            ss.JsonStreamDecoder(max_bytes=16).feed(b'{"a":"' + b"x" * 20)


class PatternTest(unittest.TestCase):
    def test_patterns(self):
        move = {"MoveCharacter": ["c7", {"i": 3, "j": 4}]}
        cases = [
            ("*", move, True),
            ("MoveCharacter", move, True),
            ("NewBoard", "NewBoard", True),
            ("NewBoard", "EndTurn", False),
            ("NewBoard", {"NewBoard": [], "x": 1}, False),
            ({"MoveCharacter": "*"}, move, True),
            ({"MoveCharacter": ["c7", {"i": 3}]}, move, True),
            ({"MoveCharacter": ["c7", {"i": 4}]}, move, False),
            ({"MoveCharacter": ["c7"]}, move, False),
            ({"MoveCharacter": ["*", "*"]}, move, True),
            # A text below the top level is a plain text.
            ({"MoveCharacter": ["c7", "i"]}, move, False),
            ({"Spawn": [1]}, {"Spawn": [True]}, False),
            ({"Spawn": [2]}, {"Spawn": [2.0]}, True),
            ({"a": None}, {"a": None}, True),
            ({"a": None}, {}, False),
            ([1, 2], [1, 2], True),
        ]
        for pattern, value, expected in cases:
            with self.subTest(pattern=pattern, value=value):
                self.assertIs(ss.matches(pattern, value), expected)


class ScriptCheckTest(unittest.TestCase):
    def test_faulty_scripts_are_refused_with_the_fault(self):
        cases = [
            ([], "must be an object"),
            ({"step": []}, "unknown script keys: step"),
            ({"steps": [{}]}, "step 0 must be a non-empty object"),
            ({"steps": [{"expect": "X", "sned": []}]}, "step 0: unknown keys: sned"),
            ({"steps": [{"send": {"a": 1}}]}, "send must be a list"),
            ({"steps": [{"delay_ms": -1}]}, "delay_ms must be a number"),
            ({"steps": [{"delay_ms": True}]}, "delay_ms must be a number"),
            ({"steps": [{"raw": 5}]}, "raw must be a text"),
            ({"steps": [{"raw_hex": "zz"}]}, "raw_hex must be hexadecimal"),
            ({"steps": [{"send": [], "chunk_bytes": 0}]}, "chunk_bytes must be a number >= 1"),
            ({"steps": [{"close": "yes"}]}, "close must be true or false"),
            ({"steps": [{"hold": 1}]}, "hold must be true or false"),
            ({"steps": [{"expect": "X", "expect_close": True}]}, "exclude each other"),
            ({"rules": [{"send": []}]}, 'rule 0 must be an object with "on"'),
            ({"rules": [{"on": "X", "delay_ms": 3}]}, "rule 0: unknown keys: delay_ms"),
            ({"timeout_s": "10"}, "timeout_s must be a number"),
            ({"steps": [{"send": [{"$request": []}]}]}, "step 0: $request names no request"),
            ({"steps": [{"expect": "X", "send": [{"a": {"$request": "FindOpponent"}}]}]},
             "a $request path must be a list"),
            ({"steps": [{"expect": "X", "send": [{"$request": [0, True]}]}]}, "a $request path must be a list"),
            ({"steps": [{"expect": "X"}, {"send": [{"$request": [], "step": 2}]}]},
             "step 1: $request's step must be this or an earlier step"),
            ({"steps": [{"delay_ms": 1}, {"expect": "X", "send": [{"$request": [], "step": 0}]}]},
             "step 1: $request's step must be this or an earlier step"),
            ({"rules": [{"on": "X", "send": [{"$request": [], "step": 0}]}]}, "rule 0: a rule's $request"),
        ]
        for script, message in cases:
            with self.subTest(script=script):
                with self.assertRaises(ss.ScriptError) as caught:
                    ss.validate_script(script)
                self.assertIn(message, str(caught.exception))


class SubstitutionTest(unittest.TestCase):
    def test_references_are_replaced_by_parts_of_the_request(self):
        find = {"FindOpponent": ["id-1", "Zoé", [{"class": "Bowman"}]]}
        requests = {None: "EndTurn", 0: find}
        cases = [
            ({"$request": []}, "EndTurn"),
            ({"$request": [], "step": 0}, find),
            ({"$request": ["FindOpponent", 0], "step": 0}, "id-1"),
            ({"$request": ["FindOpponent", 2, 0, "class"], "step": 0}, "Bowman"),
            # Deep inside the values, and next to plain ones.
            ({"FindOpponent": [[{"id": {"$request": ["FindOpponent", 0], "step": 0}, "order": 0}]]},
             {"FindOpponent": [[{"id": "id-1", "order": 0}]]}),
            # An object with other keys is sent as it is.
            ({"$request": [], "x": 1}, {"$request": [], "x": 1}),
        ]
        for value, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(ss.substitute(value, requests), expected)

    def test_paths_the_request_does_not_have_fail(self):
        requests = {None: {"FindOpponent": ["id-1", "n", []]}}
        for path in (["FindOpponent", 3], ["FindOpponent", -1], ["Find"], [0], ["FindOpponent", "0"],
                     ["FindOpponent", 0, 0]):
            with self.subTest(path=path):
                with self.assertRaises(ss.SubstitutionError):
                    ss.substitute({"$request": path}, requests)
        with self.assertRaises(ss.SubstitutionError):
            ss.substitute({"$request": [], "step": 1}, requests)


class LiveServer:
    """A ScriptedServer on a thread, with its log in a temporary folder."""

    def __init__(self, script, timeout_s=10):
        self._dir = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self._dir.name, "server.jsonl")
        self.server = ss.ScriptedServer(script, self.log_path, timeout_s=timeout_s)
        self.exit_code = None
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        self.exit_code = self.server.serve()

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
        return sock

    def finish(self, timeout=10):
        self._thread.join(timeout)
        if self._thread.is_alive():
            self.server.stop()
            self._thread.join(5)
            raise AssertionError("server did not end by itself")
        return self.exit_code

    def events(self, kind=None):
        with open(self.log_path, encoding="utf-8") as f:
            records = [json.loads(line) for line in f]
        return [r for r in records if kind is None or r["event"] == kind]

    def close(self):
        self.server.stop()
        self._thread.join(5)
        self._dir.cleanup()


def read_values(sock, count, timeout=5):
    decoder = ss.JsonStreamDecoder()
    values = []
    deadline = time.monotonic() + timeout
    while len(values) < count:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        data = sock.recv(4096)
        if not data:
            break
        values += [v for v, _ in decoder.feed(data)]
    return values


def read_until_closed(sock, timeout=5):
    sock.settimeout(timeout)
    data = b""
    while True:
        chunk = sock.recv(4096)
        if not chunk:
            return data
        data += chunk


class ServerTest(unittest.TestCase):
    def live(self, script, timeout_s=10):
        server = LiveServer(script, timeout_s)
        self.addCleanup(server.close)
        return server

    def test_a_match_conversation_in_order_with_rules_and_inbox(self):
        server = self.live({
            "steps": [
                {"expect": {"FindOpponent": ["*", "*", []]}, "send": [{"FindOpponent": []}]},
                {"expect": "NewBoard", "send": [{"Board": [[]]}, {"PlayerGold": ["p1", 10]}]},
                {"expect": "Surrender", "send": [{"EndGame": "p2"}], "close": True},
            ],
            "rules": [{"on": "EndTurn", "send": [{"EndTurn": ["p2", 5, []]}]}],
        })
        sock = server.connect()
        # The first request is split inside a text and arrives in two writes.
        sock.sendall(b'{"FindOpponent":["1234-ab')
        time.sleep(0.05)
        sock.sendall(b'","1234",[]]}')
        self.assertEqual(read_values(sock, 1), [{"FindOpponent": []}])
        # A request for a later step waits in the inbox; a rule answers at once.
        sock.sendall(b'"Surrender""EndTurn"')
        self.assertEqual(read_values(sock, 1), [{"EndTurn": ["p2", 5, []]}])
        sock.sendall(b'"NewBoard"')
        data = read_until_closed(sock)
        self.assertEqual(data, b'{"Board":[[]]}{"PlayerGold":["p1",10]}{"EndGame":"p2"}')
        sock.close()
        self.assertEqual(server.finish(), 0)
        requests = server.events("request")
        self.assertEqual([r["raw"] for r in requests],
                         ['{"FindOpponent":["1234-ab","1234",[]]}', '"Surrender"', '"EndTurn"', '"NewBoard"'])
        self.assertTrue(all(isinstance(r["t"], float) for r in requests))
        self.assertEqual(server.events("unmatched"), [])
        self.assertEqual([("step", e["step"]) if "step" in e else ("rule", e["rule"]) for e in server.events("matched")],
                         [("step", 0), ("rule", 0), ("step", 1), ("step", 2)])

    def test_delays_chunks_raw_bytes_and_separators(self):
        server = self.live({"steps": [
            {"send": ["A"], "separator": "\n"},
            {"delay_ms": 200, "send": [{"PlayerGold": ["p", 1]}], "chunk_bytes": 4, "chunk_gap_ms": 20},
            {"raw": '{"Board":', "raw_hex": "ff"},
            {"expect_close": True},
        ]})
        sock = server.connect()
        started = time.monotonic()
        data = b""
        while len(data) < 4 + 22 + 10:
            sock.settimeout(5)
            chunk = sock.recv(4096)
            self.assertTrue(chunk, data)
            data += chunk
        self.assertGreaterEqual(time.monotonic() - started, 0.2)
        self.assertEqual(data, b'"A"\n{"PlayerGold":["p",1]}{"Board":\xff')
        sock.close()
        self.assertEqual(server.finish(), 0)
        sent = server.events("sent")
        self.assertEqual([s["bytes"] for s in sent], [4, 22, 10])

    def test_a_later_connection_takes_up_the_script(self):
        server = self.live({"steps": [
            {"expect": "FindOpponent", "close": True},
            {"expect": "StartTutorial", "send": ["ok"]},
        ]})
        first = server.connect()
        first.sendall(b'{"FindOpponent":["a","b",[]]}')
        self.assertEqual(read_until_closed(first), b"")
        first.close()
        second = server.connect()
        second.sendall(b'{"StartTutorial":"a"}')
        self.assertEqual(read_values(second, 1), ["ok"])
        second.close()
        self.assertEqual(server.finish(), 0)
        self.assertEqual([e["conn"] for e in server.events("connected")], [1, 2])
        self.assertEqual([e["event"] for e in server.events() if e["event"] in ("closed", "client_closed")],
                         ["closed", "client_closed"])

    def test_malformed_client_bytes_are_logged_and_end_the_connection(self):
        server = self.live({"steps": [{"expect": "NewBoard"}]}, timeout_s=1)
        sock = server.connect()
        sock.sendall(b'"EndTurn"{"a" 1}')
        self.assertEqual(read_until_closed(sock), b"")
        sock.close()
        self.assertEqual(server.finish(), 1)
        self.assertEqual(len(server.events("malformed")), 1)
        self.assertEqual([e["raw"] for e in server.events("unmatched")], ['"EndTurn"'])
        self.assertEqual(server.events("timeout")[0]["pending_step"], 0)

    def test_left_over_incomplete_request_is_reported_when_the_client_goes(self):
        server = self.live({"steps": [{"expect": "NewBoard"}]}, timeout_s=1)
        sock = server.connect()
        sock.sendall(b'{"MoveCharacter":["c')
        time.sleep(0.1)
        sock.close()
        self.assertEqual(server.finish(), 1)
        unmatched = server.events("unmatched")
        self.assertEqual(unmatched[0]["raw"], '{"MoveCharacter":["c')
        self.assertTrue(unmatched[0]["incomplete"])

    def test_stop_reports_whether_the_script_ran(self):
        done = self.live({"steps": [{"delay_ms": 1}]}, timeout_s=30)
        pending = self.live({"steps": [{"expect": "X"}]}, timeout_s=30)
        time.sleep(0.1)
        done.server.stop()
        pending.server.stop()
        self.assertEqual(done.finish(), 0)
        self.assertEqual(pending.finish(), 1)
        self.assertEqual(pending.events("stopped")[0]["pending_step"], 0)

    def test_answers_carry_parts_of_the_requests(self):
        me = {"$request": ["FindOpponent", 0], "step": 0}
        server = self.live({
            "steps": [
                {"expect": {"FindOpponent": "*"}, "send": [{"FindOpponent": [[
                    {"id": {"$request": ["FindOpponent", 0]}, "name": {"$request": ["FindOpponent", 1]}},
                    {"id": "other", "name": "o"}]]}]},
                {"expect": "NewBoard", "send": [{"EndTurn": [me, 0, []]}]},
                {"delay_ms": 1, "send": [{"Echo": {"$request": []}}]},
            ],
            "rules": [{"on": {"MoveCharacter": "*"}, "send": [{"Moved": {"$request": ["MoveCharacter", 0]}}]}],
        })
        sock = server.connect()
        sock.sendall(b'{"FindOpponent":["id-1","Zo\u00e9",[]]}')
        self.assertEqual(read_values(sock, 1),
                         [{"FindOpponent": [[{"id": "id-1", "name": "Zoé"}, {"id": "other", "name": "o"}]]}])
        sock.sendall(b'{"MoveCharacter":["c7",[]]}"NewBoard"')
        self.assertEqual(read_values(sock, 3),
                         [{"Moved": "c7"}, {"EndTurn": ["id-1", 0, []]}, {"Echo": "NewBoard"}])
        sock.close()
        self.assertEqual(server.finish(), 0)

    def test_a_failed_substitution_sends_nothing_and_fails_the_run(self):
        server = self.live({"steps": [
            {"expect": "*", "send": [{"FindOpponent": [{"$request": ["FindOpponent", 5]}]}], "raw": "x"},
            {"send": ["after"]},
        ]})
        sock = server.connect()
        sock.sendall(b'{"FindOpponent":[]}')
        self.assertEqual(read_values(sock, 1), ["after"])
        sock.close()
        self.assertEqual(server.finish(), 2)
        failed = server.events("substitution_failed")
        self.assertEqual([e["step"] for e in failed], [0])
        self.assertIn("no 5", failed[0]["reason"])

    def test_holds_wait_for_releases_and_an_early_release_is_kept(self):
        server = self.live({"steps": [
            {"expect": "Board", "hold": True, "send": ["first"]},
            {"hold": True, "send": ["second"]},
        ]})
        sock = server.connect()
        sock.sendall(b'"Board"')
        time.sleep(0.2)
        self.assertEqual(server.events("sent"), [])
        server.server.release()
        server.server.release()  # before the second hold is reached
        self.assertEqual(read_values(sock, 2), ["first", "second"])
        sock.close()
        self.assertEqual(server.finish(), 0)
        self.assertEqual([e["step"] for e in server.events("released")], [0, 1])

    def test_a_new_connection_replaces_the_open_one(self):
        server = self.live({"steps": [{"expect": "B", "send": ["ok"]}]})
        old = server.connect()
        old.sendall(b'"A"')
        time.sleep(0.1)
        new = server.connect()
        new.sendall(b'"B"')
        self.assertEqual(read_values(new, 1), ["ok"])
        self.assertEqual(read_until_closed(old), b"")
        new.close()
        old.close()
        self.assertEqual(server.finish(), 0)
        self.assertEqual(server.events("replaced")[0]["conn"], 1)
        # "A" came on the old connection and must not linger into the new one.
        self.assertEqual([(e["conn"], e["raw"]) for e in server.events("unmatched")], [(1, '"A"')])


if __name__ == "__main__":
    unittest.main()
