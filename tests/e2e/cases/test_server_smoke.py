"""The scripted game server as the program will meet it: a process of its own,
found through its port file, talked to over TCP by a tiny client that writes
the way the game client does, ending by itself."""

import json
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness.server import SERVER_SCRIPT  # noqa: E402

PLAYERS = [{"id": "p1", "name": "p1", "squad": [], "gold": 0, "order": 0, "current_gold_increment": 0},
           {"id": "p2", "name": "Zoé \"2\"", "squad": [], "gold": 0, "order": 1, "current_gold_increment": 0}]
BOARD = {"Board": [[{"Normal": []}] * 2] * 2}
FIND_OPPONENT = '{"FindOpponent":["p1","p1",[]]}'


class TinyClient:
    """Writes requests one JSON token per write, as the game client does, and
    reads back-to-back values with raw_decode over a growing buffer."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buffer = ""

    def send_tokens(self, text):
        decoder = json.JSONDecoder()
        i = 0
        while i < len(text):
            if text[i] in "{}[],:":
                end = i + 1
            else:
                _, end = decoder.raw_decode(text, i)
            self.sock.sendall(text[i:end].encode("utf-8"))
            i = end

    def read_value(self):
        decoder = json.JSONDecoder()
        while True:
            stripped = self.buffer.lstrip()
            if stripped:
                try:
                    value, end = decoder.raw_decode(stripped)
                    self.buffer = stripped[end:]
                    return value
                except json.JSONDecodeError:
                    pass
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError(self.buffer)
            self.buffer += chunk.decode("utf-8")

    def read_to_end(self):
        data = self.buffer.encode("utf-8")
        while True:
            chunk = self.sock.recv(4096)
            if not chunk:
                return data
            data += chunk


class ServerSmokeTest(harness.E2ETestCase):
    def test_a_scripted_match_start_over_tcp(self):
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": ["*", "*", []]}, "send": [{"FindOpponent": PLAYERS}], "separator": "\n"},
            {"expect": "NewBoard", "delay_ms": 150, "send": [BOARD, {"PlayerGold": ["p1", 4294967295]}],
             "chunk_bytes": 5, "chunk_gap_ms": 2},
            {"raw": '{"EndGame":', "close": True},
        ]})
        client = TinyClient(server.port)
        # A queued request and the next one back to back, as after a connect.
        client.send_tokens(FIND_OPPONENT)
        client.send_tokens('"NewBoard"')
        self.assertEqual(client.read_value(), {"FindOpponent": PLAYERS})
        self.assertEqual(client.read_value(), BOARD)
        self.assertEqual(client.read_value(), {"PlayerGold": ["p1", 4294967295]})
        self.assertEqual(client.read_to_end(), b'{"EndGame":')
        client.sock.close()
        self.assertEqual(server.wait_exit(), 0)

        requests = server.events("request")
        self.assertEqual([r["raw"] for r in requests], [FIND_OPPONENT, '"NewBoard"'])
        sent = server.events("sent")
        self.assertEqual(sent[0]["text"], json.dumps({"FindOpponent": PLAYERS}, separators=(",", ":"),
                                                     ensure_ascii=False) + "\n")
        # The board went out no earlier than its delay after the request.
        self.assertGreaterEqual(sent[1]["t"] - requests[1]["t"], 0.15)
        self.assertEqual([e["event"] for e in server.events()][-3:], ["closed", "step_done", "finished"])

    def test_the_server_ends_by_itself_and_refuses_bad_scripts(self):
        started = time.monotonic()
        waiting = self.start_server({"steps": [{"expect": "NewBoard"}]}, timeout_s=1)
        self.assertEqual(waiting.wait_exit(10), 1)
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(waiting.events("timeout")[0]["pending_step"], 0)
        # Stopped by the test: the exit code still says whether the script ran.
        self.assertEqual(self.start_server({"steps": [{"expect": "X"}]}, name="pending").stop(), 1)
        self.assertEqual(self.start_server({"steps": []}, name="done").stop(), 0)

        bad = os.path.join(self.out, "bad.json")
        for text, message in [('{"steps": [{"expect": "X", "sendd": []}]}', "unknown keys: sendd"),
                              ('{"steps": [', "Expecting value")]:
            with open(bad, "w") as f:
                f.write(text)
            done = subprocess.run([sys.executable, SERVER_SCRIPT, "--script", bad,
                                   "--log", os.path.join(self.out, "bad.jsonl")],
                                  capture_output=True, text=True, timeout=10)
            self.assertEqual(done.returncode, 2)
            self.assertIn(message, done.stderr)


if __name__ == "__main__":
    sys.exit(harness.run())
