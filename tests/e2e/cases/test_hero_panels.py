"""The hero panels in a match: each side's characters listed as cards under its
player's card, newest first; pointing at a character on the board floats its
name and health above it and bobs an arrow under its card."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
SIDE = 16
CHARACTERS = {"m1": (3, 2), "m2": (2, 4), "o1": (12, 13), "o2": (13, 11)}
HEALTH_FILL = (255, 69, 0)
POPUP_FILL = (56, 166, 54)
ARROW = (255, 204, 77)
LOCAL_HEADER = (0, 0, 460, 330)
# Just under the local cards, where the hover arrow hangs (the player card's coins are above).
UNDER_LOCAL_CARDS = (0, 182, 460, 215)
ENEMY_HEADER = (SCREEN[0] - 460, 0, SCREEN[0], 330)


def count(image, box, colour, tolerance=30):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if all(abs(a - b) <= tolerance for a, b in zip(image.pixel(x, y)[:3], colour)))


def fills(image, box):
    """The full health bars in a header: runs of the fill colour at least 40 px long, one per card."""
    left, top, right, bottom = box
    bars = set()
    for y in range(top, bottom):
        run = 0
        for x in range(left, right):
            inside = all(abs(a - b) <= 30 for a, b in zip(image.pixel(x, y)[:3], HEALTH_FILL))
            run = run + 1 if inside else 0
            if run == 40:
                bars.add((x // 20, y // 30))
    # A bar is several rows high: count distinct columns of bars.
    return len({column for column, _ in bars})


def above(cell, half_width=140, height=200, head=45):
    """Over the character's head, where its popup floats."""
    x, y = battle.on_screen(*cell)
    return (max(0, int(x - half_width)), max(0, int(y - height)), min(SCREEN[0], int(x + half_width)), int(y - head))


class HeroPanelsTest(harness.E2ETestCase):
    time_limit_s = 90

    def test_both_hero_lists_and_the_hover_popup(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        bowman, warrior = battle.hero("Bowman", "Robin"), battle.hero("Warrior", "Aldric")
        mine = [battle.spawn(bowman, "m1", CHARACTERS["m1"]),
                battle.spawn(warrior, "m2", CHARACTERS["m2"], hero_index=1)]
        theirs = [battle.spawn(warrior, "o1", CHARACTERS["o1"]),
                  battle.spawn(bowman, "o2", CHARACTERS["o2"], hero_index=1)]
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(SIDE, SIDE)]},
            {"hold": True, "note": "the board was seen",
             "send": mine + [battle.end_turn(battle.OPPONENT_ID)] + theirs + [battle.end_turn(battle.my_id())]},
        ]}, timeout_s=85)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log("Building new board", 20, start=mark)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2 + 40)
        empty, _ = screens.wait_for_settled_picture(display, "no-characters", lambda im: True, 20)
        self.assertEqual(fills(empty, LOCAL_HEADER), 0)

        # Two cards a side, each with its full health bar, under the player cards.
        server.release()
        image, _ = screens.wait_for_settled_picture(
            display, "hero-lists",
            lambda im: (fills(im, LOCAL_HEADER), fills(im, ENEMY_HEADER)) == (2, 2) and (2, 2), 25)

        # Pointing at one of ours: the popup over its head, the arrow under its card.
        x, y = battle.on_screen(*CHARACTERS["m1"])
        display.mouse_move(int(x), int(y))
        screens.wait_for_settled_picture(
            display, "hover-popup",
            lambda im: count(im, above(CHARACTERS["m1"]), POPUP_FILL, 20) > 600
            and count(im, UNDER_LOCAL_CARDS, ARROW, 40) > 15, 20)
        # Away from it, both go.
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2 + 40)
        screens.wait_for_settled_picture(
            display, "hover-gone",
            lambda im: count(im, above(CHARACTERS["m1"]), POPUP_FILL, 20) < 50
            and count(im, UNDER_LOCAL_CARDS, ARROW, 40) < 5 and "gone", 20)
        self.assertEqual(screens.late_pipelines(program), [])
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
