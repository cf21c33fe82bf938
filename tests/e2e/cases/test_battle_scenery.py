"""The battle's scenery as a player sees it: the board under a star sky above a
fog bank, the braziers at three corners burning higher for whoever plays, and
the closing border leaving red glyphs on the cells it takes; no pipeline is
built during the match."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, frames, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
SIDE = 16
# The outermost ring's cells along the left edge of the board (i = 0).
BORDER_CELLS = [(0, j) for j in range(3, 13)]


def luma(pixel):
    r, g, b = pixel[:3]
    return (2 * r + 7 * g + b) / 10


def box_around(point, half):
    x, y = map(int, point)
    return (x - half, y - half, x + half, y + half)


def count(image, box, test):
    left, top, right, bottom = box
    return sum(1 for y in range(max(top, 0), min(bottom, SCREEN[1])) for x in range(max(left, 0), min(right, SCREEN[0]))
               if test(image.pixel(x, y)[:3]))


def green_flames(image, box):
    return count(image, box, lambda p: p[1] > 150 and p[1] - p[0] > 40 and p[1] - p[2] > 20)


def red_flames(image, box):
    return count(image, box, lambda p: p[0] > 150 and p[0] - p[1] > 60 and p[0] - p[2] > 60)


# Our corner's braziers stand beyond (15.5, -0.5), the opponent's beyond (-0.5, 15.5); flames rise above.
OWN = box_around(battle.on_screen(16.0, -1.0, 1.2), 60)
THEIRS = box_around(battle.on_screen(-1.0, 16.0, 1.2), 60)
NEUTRAL = box_around(battle.on_screen(16.1, 16.1, 1.2), 50)


def scenery_shown(image):
    """Stars in the sky, fog beside the board, lit terrain on it, three burning braziers."""
    stars = count(image, (0, 0, 300, 200), lambda p: min(p) > 150)
    fog = luma(image.pixel(*map(int, battle.on_screen(-3.0, 7.5, -1.01))))
    sky = luma(image.pixel(20, SCREEN[1] - 20))
    terrain = image.pixel(*map(int, battle.on_screen(7.0, 7.0)))
    braziers = count(image, NEUTRAL, lambda p: luma(p) > 200)
    return stars > 0 and fog > sky + 30 and luma(terrain) > 80 and braziers > 10


def red_shift(before, after, cell):
    """How much redder (red over green) the centre of the cell turned."""
    x, y = map(int, battle.on_screen(*cell))
    b, a = before.pixel(x, y)[:3], after.pixel(x, y)[:3]
    return (a[0] - a[1]) - (b[0] - b[1])


def mean_red_shift(before, after, cells):
    return sum(red_shift(before, after, cell) for cell in cells) / len(cells)


def reddened(before, after, cell):
    return red_shift(before, after, cell) > 10


class BattleSceneryTest(harness.E2ETestCase):
    time_limit_s = 120

    def test_stars_fog_braziers_for_whoever_plays_and_the_closing_border(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        closing = {"ClosingBorder": [0, [{"NewAbilityEffectReceived": [{"i": i, "j": j}, {"Damage": 1}]}
                                         for i, j in BORDER_CELLS]]}
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(SIDE, SIDE, [(5, 3)])]},
            {"hold": True, "note": "our turn was seen", "send": [battle.end_turn(battle.OPPONENT_ID)]},
            {"hold": True, "note": "their turn was seen", "send": [closing]},
        ]}, timeout_s=110)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log("Building new board", 30, start=mark)
        display.mouse_move(SCREEN[0] - 1, 0)

        # We play first: our green braziers burn high, the opponent's red ones low.
        ours, _ = screens.wait_for_picture(
            display, "our-turn",
            lambda im: scenery_shown(im) and green_flames(im, OWN) > 2 * max(red_flames(im, THEIRS), 20), 30)
        server.release()
        theirs, _ = screens.wait_for_picture(
            display, "their-turn", lambda im: red_flames(im, THEIRS) > 2 * max(green_flames(im, OWN), 20), 30)
        self.assertGreater(red_flames(theirs, THEIRS), red_flames(ours, THEIRS))

        server.release()
        screens.wait_for_picture(
            display, "border", lambda im: sum(reddened(theirs, im, cell) for cell in BORDER_CELLS) >= 8, 30)
        # The rings and columns are gone within 2.1 s of the message, even at a few frames a second;
        # the glyphs stay, faint red.
        frames.settle(4.0)
        glyphs = harness.read_png(display.screenshot("glyphs"))
        # A faint glyph on a bright tile is within the braziers' flicker, so the row is judged as a whole,
        # against the cells two columns in, which hold none.
        inner = [(i + 2, j) for i, j in BORDER_CELLS]
        self.assertGreater(mean_red_shift(theirs, glyphs, BORDER_CELLS), mean_red_shift(theirs, glyphs, inner) + 8)
        self.assertGreaterEqual(sum(reddened(theirs, glyphs, cell) for cell in BORDER_CELLS), len(BORDER_CELLS) // 2)
        self.interrupt_battle(program, server)


if __name__ == "__main__":
    sys.exit(harness.run())
