"""The hero panels in a match: each side's characters listed as cards under its
player's card, newest first; pointing at a character on the board floats its
name and health above it, hides its own health bar and bobs an arrow under its
card; selecting a hero, by its card or on the board, shows its large card and
its ability bar, where an ability dearer than its PA shows a red cost and
cannot be armed."""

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
WORLD_BAR_FILL = (254, 195, 96)
POPUP_FILL = (56, 166, 54)
ARROW = (255, 204, 77)
LOCAL_HEADER = (0, 0, 460, 330)
# Just under the local cards, where the hover arrow hangs (the player card's coins are above).
UNDER_LOCAL_CARDS = (0, 182, 460, 215)
ENEMY_HEADER = (SCREEN[0] - 460, 0, SCREEN[0], 330)
# The bottom-left corner: the current hero's card, and its ability bar beside it.
CURRENT_PANEL = (0, 500, 150, SCREEN[1])
ABILITY_BAR = (150, 620, 700, SCREEN[1])
WARNING_RED = (255, 30, 54)
ABILITY_BLUE = (73, 97, 129)
ABILITY_HOVERED = (103, 127, 159)
INACTIVE_GREY = (33, 36, 41)
MOVE_GREEN = (26, 64, 26)
GOLD_BORDER = (184, 153, 82)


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


def bar_over(cell):
    """Where the character's own health bar floats in the board, over its head."""
    x, y = battle.on_screen(*cell)
    return (int(x - 20), int(y - 56), int(x + 20), int(y - 42))


def above(cell, half_width=140, height=200, head=45):
    """Over the character's head, where its popup floats."""
    x, y = battle.on_screen(*cell)
    return (max(0, int(x - half_width)), max(0, int(y - height)), min(SCREEN[0], int(x + half_width)), int(y - head))


class HeroPanelsTest(harness.E2ETestCase):
    time_limit_s = 150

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
        ]}, timeout_s=145)
        program, _, empty = to_the_board(self, display, server, "no-characters")
        self.assertEqual(fills(empty, LOCAL_HEADER), 0)

        # Two cards a side, each with its full health bar, under the player cards.
        server.release()
        image, _ = screens.wait_for_settled_picture(
            display, "hero-lists",
            lambda im: (fills(im, LOCAL_HEADER), fills(im, ENEMY_HEADER)) == (2, 2) and (2, 2), 25)
        self.assertGreater(count(image, bar_over(CHARACTERS["m1"]), WORLD_BAR_FILL), 40)

        # Pointing at one of ours: the popup over its head, the arrow under its card.
        x, y = battle.on_screen(*CHARACTERS["m1"])
        display.mouse_move(int(x), int(y))
        # Its own bar over its head goes while the popup shows it.
        screens.wait_for_settled_picture(
            display, "hover-popup",
            lambda im: count(im, above(CHARACTERS["m1"]), POPUP_FILL, 20) > 600
            and count(im, UNDER_LOCAL_CARDS, ARROW, 40) > 15
            and count(im, bar_over(CHARACTERS["m1"]), WORLD_BAR_FILL) < 5, 20)
        # Away from it, both go.
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2 + 40)
        screens.wait_for_settled_picture(
            display, "hover-gone",
            lambda im: count(im, above(CHARACTERS["m1"]), POPUP_FILL, 20) < 50
            and count(im, UNDER_LOCAL_CARDS, ARROW, 40) < 5
            and count(im, bar_over(CHARACTERS["m1"]), WORLD_BAR_FILL) > 40 and "gone", 20)
        self.assertEqual(screens.late_pipelines(program), [])
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


def to_the_board(case, display, server, name):
    """From the program's start to the board, the pointer resting over it: (program, window, screenshot)."""
    program = case.start_program(["--port", server.port], display=display, log_filter="info")
    window = display.wait_for_window(TITLE, 20, program)
    mark = screens.play_from_home(display, window, program, SCREEN)
    program.wait_for_log("Building new board", 20, start=mark)
    display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2 + 40)
    image, _ = screens.wait_for_settled_picture(display, name, lambda im: True, 20)
    return program, window, image


def card_centres(image, box):
    """The middle of each card in a hero list, left to right: found by its full health bar."""
    left, top, right, bottom = box
    centres = {}
    for y in range(top, bottom):
        for start, end in image.row_runs(y, HEALTH_FILL, tolerance=30, min_length=40, left=left, right=right):
            centres.setdefault(start // 20, ((start + end) // 2, y + 40))
    return [centres[k] for k in sorted(centres)]


def buttons(image, colour, box=ABILITY_BAR, min_length=30):
    """(left, right, top) of each button of a colour: its rows' runs at least
    min_length wide, merged where they overlap across; a button is 3 rows or more."""
    left, top, right, bottom = box
    clusters = []  # [left, right, top, rows]
    for y in range(top, bottom):
        for start, end in image.row_runs(y, colour, tolerance=4, min_length=min_length, left=left, right=right):
            for cluster in clusters:
                if start <= cluster[1] and end >= cluster[0]:
                    cluster[0], cluster[1], cluster[3] = min(cluster[0], start), max(cluster[1], end), cluster[3] + 1
                    break
            else:
                clusters.append([start, end, y, 1])
    return sorted((l, r, t) for l, r, t, rows in clusters if rows >= 3)


class SelectionTest(harness.E2ETestCase):
    time_limit_s = 300

    def test_selection_shows_the_current_hero_and_its_abilities(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        # 7 PA for Rage against the Warrior's 6; 3 for the other two.
        warrior = battle.hero("Warrior", "Aldric", abilities=["GoodHit", "Rage"])
        bowman = battle.hero("Bowman", "Robin", abilities=["LongShot"])
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(SIDE, SIDE)]},
            {"hold": True, "note": "the board was seen",
             "send": [battle.spawn(warrior, "m1", CHARACTERS["m1"]),
                      battle.spawn(bowman, "m2", CHARACTERS["m2"], hero_index=1)]},
            {"hold": True, "note": "the selections were seen"},
        ]}, timeout_s=295)
        program, window, _ = to_the_board(self, display, server, "no-hero")
        server.release()

        def shows_bowman(image):
            # The last hero placed is current: one ability it can afford, no red cost.
            return (image.count_near(GOLD_BORDER, CURRENT_PANEL, tolerance=30) > 300
                    and len(buttons(image, ABILITY_BLUE)) == 1
                    and image.count_near(WARNING_RED, ABILITY_BAR, tolerance=40) == 0)

        def shows_warrior(image):
            # Good hit affordable in blue, Rage greyed with its 7 PA in red.
            return (image.count_near(GOLD_BORDER, CURRENT_PANEL, tolerance=30) > 300
                    and len(buttons(image, ABILITY_BLUE)) == 1
                    and len(buttons(image, INACTIVE_GREY, min_length=60)) >= 1
                    and image.count_near(WARNING_RED, ABILITY_BAR, tolerance=40) > 10)

        image, cards = screens.wait_for_settled_picture(
            display, "bowman-current",
            lambda im: shows_bowman(im) and len(card_centres(im, LOCAL_HEADER)) == 2 and card_centres(im, LOCAL_HEADER),
            25)

        # The Warrior's card (placed first, listed second) selects it.
        # (The pointer stays until the press is seen: moved at once, the press
        # could be read where it ended.)
        window.click(*cards[1])
        image, _ = screens.wait_for_settled_picture(display, "warrior-by-card", shows_warrior, 20)
        affordable = buttons(image, ABILITY_BLUE)[0]
        dear = [b for b in buttons(image, INACTIVE_GREY, min_length=60) if b[0] > affordable[1]][0]

        # Under the pointer the affordable one lights up; the dear one stays grey.
        display.mouse_move((affordable[0] + affordable[1]) // 2, affordable[2] + 10)
        screens.wait_for_picture(display, "affordable-hovered",
                                 lambda im: len(buttons(im, ABILITY_HOVERED)) == 1, 20)
        display.mouse_move((dear[0] + dear[1]) // 2, dear[2] + 10)
        screens.wait_for_settled_picture(
            display, "dear-hovered",
            lambda im: not buttons(im, ABILITY_HOVERED) and len(buttons(im, ABILITY_BLUE)) == 1 and "grey", 20)
        # Pressed, it arms nothing: no reach (blue over the sand and grass) on the cells beside the
        # Warrior (the two on its right, clear of its model and of the tooltip over the bar).
        near = [battle.on_screen(CHARACTERS["m1"][0] + di, CHARACTERS["m1"][1] + dj) for di, dj in ((-1, 0), (0, 1))]

        def reach_shown(image):
            return [image.pixel(int(x), int(y))[2] > image.pixel(int(x), int(y))[1] for x, y in near]

        # (A little off where the pointer rests: a move onto itself would not end.)
        window.click((dear[0] + dear[1]) // 2 + 4, dear[2] + 14)
        after, _ = screens.wait_for_settled_picture(display, "dear-pressed", shows_warrior, 20)
        self.assertEqual(reach_shown(after), [False, False])
        # The affordable one, pressed, shows its reach there; the move button takes it back.
        window.click((affordable[0] + affordable[1]) // 2, affordable[2] + 10)
        screens.wait_for_picture(display, "affordable-pressed", lambda im: reach_shown(im) == [True, True], 20)
        move = buttons(after, MOVE_GREEN, min_length=20)[0]
        window.click((move[0] + move[1]) // 2, move[2] + 10)
        screens.wait_for_picture(display, "disarmed", lambda im: reach_shown(im) == [False, False], 20)

        # The Bowman, pressed on the board, is current again.
        x, y = battle.on_screen(*CHARACTERS["m2"])
        window.click(int(x), int(y))
        screens.wait_for_settled_picture(display, "bowman-by-board", shows_bowman, 20)
        server.release()
        self.assertEqual(screens.late_pipelines(program), [])
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
