"""Unit tests of the harness parts that need no display: log lines, the
program's environment, process signals and the runner's exit codes."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

E2E_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, E2E_DIR)

import harness  # noqa: E402
from harness import match  # noqa: E402
from harness.display import parse_size  # noqa: E402


class LogLineTest(unittest.TestCase):
    def test_log_lines(self):
        cases = [
            ("[2026-01-02T03:04:05Z \x1b[32mINFO\x1b[0m  velmorin] Starting client !\n",
             ("2026-01-02T03:04:05Z", "INFO", "velmorin", "Starting client !")),
            ("[2026-01-02T03:04:05Z ERROR velmorin::network::native] Failed to parse [1] x\n",
             ("2026-01-02T03:04:05Z", "ERROR", "velmorin::network::native", "Failed to parse [1] x")),
            ("[2026-01-02T03:04:05Z TRACE engine::app] ] odd\r\n",
             ("2026-01-02T03:04:05Z", "TRACE", "engine::app", "] odd")),
            ("error: invalid value '7a' for '--port <PORT>'\n",
             ("", "", "", "error: invalid value '7a' for '--port <PORT>'")),
            ("[not a record] text", ("", "", "", "[not a record] text")),
        ]
        for raw, expected in cases:
            with self.subTest(raw=raw):
                line = harness.parse_log_line(raw)
                self.assertEqual((line.time, line.level, line.target, line.message), expected)
                self.assertNotIn("\x1b", line.text)


class EnvironmentTest(unittest.TestCase):
    def test_the_program_runs_apart_from_the_machine_settings(self):
        base = {"PATH": "/bin", "HOME": "/home/x", "DISPLAY": ":0", "WAYLAND_DISPLAY": "wayland-0",
                "LANGUAGE": "fr", "LC_ALL": "fr_FR.UTF-8", "LANG": "fr_FR.UTF-8", "VELMORIN_LOG": "trace",
                "SDL_VIDEODRIVER": "wayland", "VK_ICD_FILENAMES": "/x.json", "XDG_CONFIG_HOME": "/home/x/.config"}
        with tempfile.TemporaryDirectory() as icd:
            for name in ("radeon_icd.x86_64.json", "lvp_icd.x86_64.json"):
                open(os.path.join(icd, name), "w").close()
            env = harness.program_env(base, "/tmp/cfg", "error", {"DISPLAY": ":7", "XAUTHORITY": "/tmp/a"},
                                      {"VELMORIN_LOG_STYLE": "always"}, icd_dirs=("/nowhere", icd))
            self.assertEqual(env["VK_ICD_FILENAMES"], os.path.join(icd, "lvp_icd.x86_64.json"))
        self.assertEqual(env, {
            "PATH": "/bin", "HOME": "/home/x", "DISPLAY": ":7", "XAUTHORITY": "/tmp/a", "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": "/tmp/cfg", "VELMORIN_LOG": "error", "VELMORIN_LOG_STYLE": "always",
            "SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11", "VK_ICD_FILENAMES": env["VK_ICD_FILENAMES"]})
        without = harness.program_env(base, "/tmp/cfg", icd_dirs=("/nowhere",))
        self.assertNotIn("VK_ICD_FILENAMES", without)
        self.assertNotIn("DISPLAY", without)

    def test_screen_sizes(self):
        self.assertEqual(parse_size("1280x720x24"), (1280, 720, 24))
        self.assertEqual(parse_size("640x480"), (640, 480, 24))
        for bad in ("1280x", "1280*720", "x720x24", ""):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                parse_size(bad)


class ImageRunsTest(unittest.TestCase):
    def test_runs_and_counts_of_a_colour(self):
        # 6 x 3: row 1 holds grey, grey, black, grey(+2), grey(+5), grey.
        grey, black = (33, 36, 41), (0, 0, 0)
        row = [grey, grey, black, (35, 38, 43), (38, 41, 46), grey]
        rows = [bytes(v for p in [black] * 6 for v in p), bytes(v for p in row for v in p),
                bytes(v for p in [grey] * 6 for v in p)]
        image = harness.images.Image(6, 3, 3, rows)
        self.assertEqual(image.row_runs(1, grey), [(0, 1), (3, 3), (5, 5)])
        self.assertEqual(image.row_runs(1, grey, min_length=2), [(0, 1)])
        self.assertEqual(image.row_runs(1, grey, tolerance=5), [(0, 1), (3, 5)])
        self.assertEqual(image.row_runs(1, grey, left=1, right=4), [(1, 1), (3, 3)])
        self.assertEqual(image.column_runs(0, grey), [(1, 2)])
        self.assertEqual(image.count_near(grey, (0, 0, 6, 3)), 10)
        self.assertEqual(image.count_near(black, (2, 0, 4, 2)), 3)
        self.assertEqual(harness.srgb8(0.13, 0.14, 0.16), (33, 36, 41))


class ScreenRecognitionTest(unittest.TestCase):
    @staticmethod
    def screen(boxes):
        """1280 x 720 black with button-coloured boxes (left, top, right, bottom)."""
        rows = []
        for y in range(720):
            row = bytearray(1280 * 3)
            for left, top, right, bottom in boxes:
                if top <= y < bottom:
                    row[left * 3:right * 3] = bytes(harness.screens.BUTTON) * (right - left)
            rows.append(bytes(row))
        return harness.images.Image(1280, 720, 3, rows)

    def test_the_squads_list_is_told_from_the_home_screen_it_replaces(self):
        home = self.screen([(515, top, 765, top + 90) for top in (200, 320, 440, 560)])
        one_squad = self.screen([(431, 210, 881, 340), (416, 361, 864, 489)])
        two_squads = self.screen([(431, 135, 881, 265), (431, 285, 881, 415), (416, 436, 864, 564)])
        self.assertFalse(harness.screens.squads_list_shown(home, 1))
        self.assertFalse(harness.screens.squads_list_shown(home, 2))
        self.assertTrue(harness.screens.squads_list_shown(one_squad, 1))
        self.assertFalse(harness.screens.squads_list_shown(one_squad, 2), "the button stands lower with two rows")
        self.assertTrue(harness.screens.squads_list_shown(two_squads, 2))

    def test_the_end_title_is_measured_by_its_shadowed_glyphs_not_a_pale_glow_beside_it(self):
        title, shadow = match.END_TITLES["victory"]
        left, top, right, bottom = match.END_TITLE_BOX
        width, height = right + 20, bottom + 20
        rows = [bytearray(width * 3) for _ in range(height)]

        def fill(x0, y0, x1, y1, colour):
            for y in range(y0, y1):
                rows[y][x0 * 3:x1 * 3] = bytes(colour) * (x1 - x0)

        fill(500, 300, 700, 340, title)           # the glyphs, their shadow 4 px below
        fill(500, 340, 700, 344, shadow)
        fill(900, 300, 940, 340, title)           # a glow of the title's colour with nothing under it
        image = harness.images.Image(width, height, 3, [bytes(r) for r in rows])
        self.assertEqual(match.end_title_span(image, "victory"), (500, 700))
        self.assertIsNone(match.end_title_span(image, "defeat"))


class FrameLogTest(unittest.TestCase):
    def test_counts_only_the_lines_appended_after_it_is_watched_each_once_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "frames.log")
            self.assertEqual(harness.frames.FrameLog(path).count(), 0)  # no file yet
            with open(path, "w") as log:
                log.write("frame=0 app=1-1\nframe=1 app=1-1\n")
            watched = harness.frames.FrameLog(path)
            self.assertEqual(watched.count(), 0)
            with open(path, "a") as log:
                log.write("frame=0 app=2-1\nframe=1 app=")
            self.assertEqual(watched.count(), 1)
            with open(path, "a") as log:
                log.write("2-1\n")
            self.assertEqual(watched.count(), 2)


    def test_a_settled_picture_holds_on_two_frames_drawn_apart_not_on_two_screenshots_of_one(self):
        """The program draws a frame for every third screenshot, as on a slow machine."""
        with tempfile.TemporaryDirectory() as folder:
            log_path = os.path.join(folder, "frames.log")
            open(log_path, "w").close()
            shots = []

            class SlowDisplay:
                def screenshot(self, name):
                    shots.append(name)
                    path = os.path.join(folder, "%d.png" % len(shots))
                    with open(path, "w") as shot:
                        shot.write(str(len(shots)))
                    harness.images.remember(path, harness.images.Image(1, 1, 3, [b"\0\0\0"]))
                    if len(shots) % 3 == 0:
                        with open(log_path, "a") as log:
                            log.write("frame=%d app=1-1\n" % len(shots))
                    return path

            saved = harness.frames._watched, harness.frames._counted_before
            harness.frames.watch(harness.frames.FrameLog(log_path))
            try:
                _, result = harness.screens.wait_for_settled_picture(SlowDisplay(), "still", lambda im: "still", 30)
            finally:
                harness.frames._watched, harness.frames._counted_before = saved
            self.assertEqual(result, "still")
            # The first look saw no frame drawn yet; the 6th screenshot's frame is the second after it.
            self.assertEqual(len(shots), 7)

class UserDataTest(unittest.TestCase):
    def test_a_returning_player_by_default_and_a_new_player_without(self):
        with tempfile.TemporaryDirectory() as home:
            folder = harness.RETURNING_PLAYER.write(home)
            self.assertEqual(folder, os.path.join(home, "velmorin"))
            self.assertEqual(sorted(os.listdir(folder)), ["SquadResource", "Tutorial"])
            with open(os.path.join(folder, "Tutorial"), "rb") as tutorial:
                self.assertEqual(tutorial.read(), b"done")  # no quotes, no line end
            with open(os.path.join(folder, "SquadResource"), "rb") as squads:
                text = squads.read().decode("utf-8")
            self.assertNotIn(" ", text)
            saved = json.loads(text)
            self.assertEqual(list(saved), ["squads", "selected", "edited", "hero_edited", "is_loaded"])
            self.assertEqual(saved["selected"], 0)
            self.assertEqual([squad["name"] for squad in saved["squads"]], ["Duo"])
            self.assertEqual([list(hero) for hero in saved["squads"][0]["squad"]],
                             [["class", "equipments", "abilities", "name", "invocation"]] * 2)

        with tempfile.TemporaryDirectory() as home:
            harness.UserData(tutorial=None, squads=None).write(home)
            self.assertEqual(os.listdir(os.path.join(home, "velmorin")), [])
            french = harness.UserData(tutorial="pending", squads=[harness.EMPTY_SQUAD, harness.DUO], selected=1,
                                      settings={"music_volume": 0.5, "effects_volume": 1.0, "language": "French"})
            folder = french.write(home)
            with open(os.path.join(folder, "Settings"), "rb") as settings:
                self.assertEqual(settings.read(), b'{"music_volume":0.5,"effects_volume":1.0,"language":"French"}')
            with open(os.path.join(folder, "Tutorial"), "rb") as tutorial:
                self.assertEqual(tutorial.read(), b"pending")


class ProgramSignalTest(unittest.TestCase):
    def program(self, path, *args):
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out, True)
        program = harness.Program(path, args, dict(os.environ), out, draws_frames=False)
        self.addCleanup(program.stop)
        return program.start()

    def test_signals_wait_for_the_program_to_handle_them(self):
        # Like the program: the signal is blocked, and awaited on a thread,
        # only after a while.
        handled = self.program(sys.executable, "-c", textwrap.dedent("""
            import os, signal, sys, threading, time
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            time.sleep(0.3)
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
            def wait():
                signal.sigwait({signal.SIGINT})
                print("[2026-01-01T00:00:00Z INFO  p] interrupted", file=sys.stderr, flush=True)
                os._exit(130)
            threading.Thread(target=wait).start()
            time.sleep(30)
            """))
        handled.send_signal(signal.SIGINT)
        self.assertEqual(handled.wait_exit(), 130)
        self.assertEqual(handled.messages(), ["interrupted"])

        unhandled = self.program(shutil.which("sleep"), "30")
        with self.assertRaisesRegex(harness.HarnessError, "did not block signal 2"):
            unhandled.send_signal(signal.SIGINT, wait_ready_s=0.5)
        # A death by signal is reported as such, never as an exit code 128 + n.
        self.assertEqual(unhandled.stop(), -signal.SIGINT)


class RunnerExitCodeTest(unittest.TestCase):
    """The exit codes CTest reads: a skip must never look like a pass."""

    def run_script(self, body):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "case.py")
            with open(path, "w") as f:
                f.write("import sys\nsys.path.insert(0, %r)\nimport harness\n" % E2E_DIR)
                f.write(textwrap.dedent(body))
                f.write("\nsys.exit(harness.run(['--output-dir', %r]))\n" % folder)
            return subprocess.run([sys.executable, path], capture_output=True, timeout=60).returncode

    def test_exit_codes(self):
        passing = "class T(harness.E2ETestCase):\n    def test_a(self): pass\n"
        skipping = "class T(harness.E2ETestCase):\n    def test_a(self): raise harness.XvfbMissing('no')\n"
        failing = "class T(harness.E2ETestCase):\n    def test_a(self): self.fail('x')\n"
        erring = "class T(harness.E2ETestCase):\n    def test_a(self): raise RuntimeError\n"
        mixed = passing + "class U(harness.E2ETestCase):\n    def test_b(self): self.skipTest('later')\n"
        cases = [(passing, 0), (skipping, harness.SKIP_RETURN_CODE), (failing, 1), (erring, 1),
                 ("", 1), (mixed, harness.SKIP_RETURN_CODE), (mixed + failing.replace("T(", "V("), 1)]
        for body, code in cases:
            with self.subTest(body=body):
                self.assertEqual(self.run_script(body), code)


class MatchScriptTest(unittest.TestCase):
    """A composed match is a script the server accepts, and its answers carry
    what the client sent, from the right match."""

    def test_two_matches_compose_a_valid_script_whose_answers_echo_each_search(self):
        sys.path.insert(0, os.path.join(E2E_DIR, "server"))
        import scripted_server
        from harness import match
        game = match.Match()
        game.find_opponent(gold=10)
        first = game.me
        game.board(16, 16, forbidden=[(1, 2)], then=[match.spawn(match.hero("Warrior", "a"), "m1", (3, 4))])
        game.on(match.wants_ability("m1"), match.cast_as_asked([match.damage("o1", 5), match.death("o1")]))
        game.raw(b"\xff", request=match.wants_end_turn())
        game.send(match.end_turn(first))
        game.client_closes()
        game.find_opponent()
        game.on(match.wants_surrender(), match.end_game(match.OPPONENT_ID))
        script = game.script()
        scripted_server.validate_script(script)
        self.assertEqual(first, {"$request": ["FindOpponent", 0], "step": 0})
        self.assertEqual(game.me["step"], 6)
        self.assertEqual(script["steps"][1]["send"][0]["Board"][2][1], "Forbidden")

        requests = {0: {"FindOpponent": ["me-id", "me", [{"class": "Warrior"}]]},
                    None: {"Ability": ["m1", "GoodHit", {"i": 5, "j": 6}]}}
        pairing = scripted_server.substitute(script["steps"][0]["send"][0], requests)
        self.assertEqual(pairing["FindOpponent"][0]["id"], "me-id")
        self.assertEqual(pairing["FindOpponent"][0]["squad"], [{"class": "Warrior"}])
        cast = scripted_server.substitute(script["steps"][2]["send"][0], requests)
        self.assertEqual(cast, {"Ability": ["m1", "GoodHit", {"i": 5, "j": 6},
                                            [{"NewAbilityEffectReceived": ["o1", {"Damage": 5}]}, {"Death": "o1"}],
                                            []]})
        self.assertEqual(script["steps"][3]["raw_hex"], "ff")


if __name__ == "__main__":
    unittest.main()
