"""A battle against the scripted server, as the player plays it: a hero
selected by a press on its cell, its path lit along the hovered route, the
move asked and the server's path walked, an ability armed by key lighting its
reach, the opponent's turn clearing it, and the end of the match closing the
connection."""

import math
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)

# The battle camera of the first player: orthographic, 18.67 units high,
# from (-0.5, 10.67, -0.5) towards the board's centre.
EYE = (-0.5, 10.666667, -0.5)
PIXELS_PER_UNIT = SCREEN[1] / 18.666666


def _normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


FORWARD = _normalise((7.5 - EYE[0], -EYE[1], 7.5 - EYE[2]))
RIGHT = _normalise(_cross(FORWARD, (0.0, 1.0, 0.0)))
UP = _cross(RIGHT, FORWARD)


def cell_on_screen(i, j):
    """Where the centre of cell (i, j)'s top lands in the window."""
    d = (i - EYE[0], -EYE[1], j - EYE[2])
    x = sum(a * b for a, b in zip(d, RIGHT))
    y = sum(a * b for a, b in zip(d, UP))
    return int(round(SCREEN[0] / 2 + x * PIXELS_PER_UNIT)), int(round(SCREEN[1] / 2 - y * PIXELS_PER_UNIT))


def patch(image, cell, reach=4):
    """Mean colour of a small square at a cell's centre."""
    cx, cy = cell_on_screen(*cell)
    total = [0, 0, 0]
    count = 0
    for x in range(cx - reach, cx + reach + 1):
        for y in range(cy - reach, cy + reach + 1):
            r, g, b = image.pixel(x, y)[:3]
            total[0] += r
            total[1] += g
            total[2] += b
            count += 1
    return tuple(c / count for c in total)


def brightness(colour):
    return sum(colour) / 3.0


def hero(name):
    return {"class": "Warrior", "equipments": [], "abilities": ["CelestialHit"], "name": name}


def spawn(name, i, j):
    return {"SpawnCharacter": [hero(name), name, {"i": i, "j": j}, 0, 0, []]}


def board(forbidden=()):
    return {"Board": [["Forbidden" if (i, j) in forbidden else {"Empty": []} for i in range(16)] for j in range(16)]}


ME = {"$request": ["FindOpponent", 0], "step": 0}
PLAYER = {"squad": [], "gold": 0, "current_gold_increment": 0}

H1, H2, FOE = (4, 6), (7, 3), (12, 11)
WALK = [(5, 6), (6, 6), (7, 6)]
REACH_CELL = (7, 8)  # two cells from the walk's end: within the ability's 1 to 4


class BattleMovesTest(harness.E2ETestCase):
    time_limit_s = 90  # loading, a match and its screenshots on lavapipe

    def wait_frames(self, seconds=1.2):
        time.sleep(seconds)

    def test_select_path_move_reach_and_turns(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": "*"},
             "send": [{"FindOpponent": [dict(PLAYER, id={"$request": ["FindOpponent", 0]}, name="me", order=0),
                                        dict(PLAYER, id="other", name="them", order=1)]}]},
            {"expect": "NewBoard",
             "send": [board(), spawn("h1", *H1), spawn("h2", *H2),
                      {"EndTurn": ["other", 0, []]}, spawn("foe", *FOE), {"EndTurn": [ME, 0, []]}]},
            {"expect": {"MoveCharacter": ["h1", {"i": WALK[-1][0], "j": WALK[-1][1]}]},
             "send": [{"MoveCharacter": ["h1", [{"i": i, "j": j} for i, j in WALK], 3, [], False]}]},
            {"hold": True, "send": [{"EndTurn": ["other", 0, []]}]},
            {"hold": True, "send": [{"EndGame": ME}]},
            {"expect_close": True},
        ]}, timeout_s=80)
        program = self.start_program(["--port", str(server.port)], display=display,
                                     log_filter="warn,velmorin::network=debug")
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        _, buttons = screens.wait_for_picture(display, "home", lambda image: screens.home_buttons(image) or None, 15)
        window.click(SCREEN[0] // 2, (buttons[0][0] + buttons[0][1]) // 2)

        server.wait_for_request("NewBoard", 20)
        program.wait_for_log(re.compile(r"Ok\(SpawnCharacter\(.*foe"), 20)
        program.wait_for_log(re.compile(r"Ok\(EndTurn\(\"?[0-9a-f]{8}-"), 20)
        # Park the pointer off the board; let the spawn clips play out.
        display.mouse_move(SCREEN[0] - 5, 5)
        self.wait_frames(2.0)
        start = harness.read_png(display.screenshot("battle-start"))

        # Select h1 by a press on its cell, then hover the end of a walk.
        window.click(*cell_on_screen(*H1))
        self.wait_frames(0.6)
        window.mouse_move(*cell_on_screen(*WALK[-1]))
        self.wait_frames()
        lit = harness.read_png(display.screenshot("battle-path"))
        for cell in WALK:
            self.assertGreater(brightness(patch(lit, cell)), brightness(patch(start, cell)) + 12,
                               "path cell %s is not lit" % (cell,))
        off_path = (5, 8)
        self.assertLess(abs(brightness(patch(lit, off_path)) - brightness(patch(start, off_path))), 6)

        # A press sends the move of the selected hero; the server's path is walked.
        window.click(*cell_on_screen(*WALK[-1]))
        server.wait_for_request({"MoveCharacter": ["h1", "*"]}, 10)
        display.mouse_move(SCREEN[0] - 5, 5)
        self.wait_frames(2.0)
        moved = harness.read_png(display.screenshot("battle-moved"))
        empty_before = patch(start, WALK[-1], 6)
        self.assertGreater(sum(abs(a - b) for a, b in zip(patch(moved, WALK[-1], 6), empty_before)), 20,
                           "nobody arrived on the last cell")
        self.assertGreater(sum(abs(a - b) for a, b in zip(patch(moved, H1, 6), patch(start, H1, 6))), 20,
                           "the first cell still shows the hero")

        # An ability armed by key lights its reach in blue.
        window.key("d")
        self.wait_frames()
        reach = harness.read_png(display.screenshot("battle-reach"))
        before, after = patch(start, REACH_CELL), patch(reach, REACH_CELL)
        self.assertGreater(after[2] - after[0], before[2] - before[0] + 10, "no reach colour at %s" % (REACH_CELL,))

        # The opponent's turn deselects: the reach goes.
        server.release()
        program.wait_for_log(re.compile(r"Ok\(EndTurn\(\"?other"), 10)
        self.wait_frames()
        passed = harness.read_png(display.screenshot("battle-opponent-turn"))
        again = patch(passed, REACH_CELL)
        self.assertLess(abs((again[2] - again[0]) - (before[2] - before[0])), 6)

        # The end of the match: the client closes the connection.
        server.release()
        self.assertEqual(server.wait_exit(20), 0)
        self.assertTrue(program.running())
        display.screenshot("battle-end")


if __name__ == "__main__":
    sys.exit(harness.run())
