"""A match as a player starts it: Play on the home screen, the server pairs us
with an opponent, the battle asks for its board and shows it with its
obstacles, each side's two characters appear on their cells, and a character
the server reports dead leaves the board."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
SIDE = 16
OBSTACLES = [(5, 3), (10, 12)]
CHARACTERS = {"m1": (3, 2), "m2": (2, 4), "o1": (12, 13), "o2": (13, 11)}
# Far from every character and obstacle: a bare cell.
BARE = (8, 5)
FIGURE_PIXELS = 60  # fewer than the smallest figure covers in the box above a cell


def above(cell, half_width=14, height=48):
    """The box where something standing on the cell shows, feet at its centre."""
    x, y = battle.on_screen(*cell)
    return (int(x - half_width), int(y - height), int(x + half_width), int(y + 4))


def differing(before, after, box, tolerance=24):
    """How many pixels of the box differ between two screenshots."""
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if any(abs(a - b) > tolerance for a, b in zip(before.pixel(x, y)[:3], after.pixel(x, y)[:3])))


def plant_pixels(image, box):
    """Pixels of a deep green no tile has: the cactus, or in February the fir that stands in for it."""
    left, top, right, bottom = box
    count = 0
    for y in range(top, bottom):
        for x in range(left, right):
            r, g, b = image.pixel(x, y)[:3]
            count += g - r > 30 and g - b > 55 and g < 195
    return count


def board_shown(image):
    """The lit board on the dark background, a cactus on each obstacle cell and none on a bare one."""
    corners = [(0, 0), (SIDE - 1, 0), (0, SIDE - 1), (SIDE - 1, SIDE - 1), (7, 8)]
    lit = all(sum(image.pixel(*map(int, battle.on_screen(i, j)))[:3]) > 300 for i, j in corners)
    # Beside the board, clear of the interface in the corners.
    dark = all(max(image.pixel(x, y)[:3]) < 60 for x, y in [(20, SCREEN[1] // 2), (SCREEN[0] - 20, SCREEN[1] // 2)])
    plants = [plant_pixels(image, above(cell)) for cell in OBSTACLES + [BARE]]
    return lit and dark and min(plants[:-1]) > 150 and plants[-1] < 20


def standing(board, image):
    """The characters that show on their cells, compared with the bare board."""
    return sorted(name for name, cell in CHARACTERS.items() if differing(board, image, above(cell)) > 150)


class BattleBoardTest(harness.E2ETestCase):
    # From the home screen through a match's first turns, a message a frame: longer than a menu test.
    time_limit_s = 90

    def test_the_board_its_obstacles_and_four_characters_then_a_death(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        bowman, warrior = battle.hero("Bowman", ""), battle.hero("Warrior", "")
        mine = [battle.spawn(bowman, "m1", CHARACTERS["m1"]),
                battle.spawn(warrior, "m2", CHARACTERS["m2"], hero_index=1)]
        theirs = [battle.spawn(warrior, "o1", CHARACTERS["o1"]),
                  battle.spawn(bowman, "o2", CHARACTERS["o2"], hero_index=1)]
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(SIDE, SIDE, OBSTACLES)]},
            {"hold": True, "note": "the board alone was seen",
             "send": mine + [battle.end_turn(battle.OPPONENT_ID)] + theirs + [battle.end_turn(battle.my_id())]},
            {"hold": True, "note": "the four characters were seen",
             "send": [battle.end_turn(battle.OPPONENT_ID, changes=[battle.death("o1")])]},
        ]}, timeout_s=85)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log("Building new board", 20, start=mark)
        # Out of the way of the board: a hovered cell lights up.
        display.mouse_move(SCREEN[0] - 1, 0)
        board, _ = screens.wait_for_settled_picture(display, "board", board_shown, 20)

        server.release()
        everyone = sorted(CHARACTERS)
        image, _ = screens.wait_for_settled_picture(
            display, "characters", lambda im: standing(board, im) == everyone and everyone, 20)
        # Nothing stands on the bare cell: a figure there would change hundreds of pixels, while a few scattered
        # pixels of the tiles shimmer from one picture to the next.
        self.assertLess(differing(board, image, above(BARE)), FIGURE_PIXELS)
        # Ours stand at the near side, theirs at the far one: the camera is at our corner.
        self.assertGreater(min(battle.on_screen(*CHARACTERS[n])[1] for n in ("m1", "m2")), SCREEN[1] / 2)
        self.assertLess(max(battle.on_screen(*CHARACTERS[n])[1] for n in ("o1", "o2")), SCREEN[1] / 2)

        server.release()
        screens.wait_for_settled_picture(
            display, "death", lambda im: standing(board, im) == ["m1", "m2", "o2"] and ["m1", "m2", "o2"], 25)
        self.interrupt_battle(program, server)


if __name__ == "__main__":
    sys.exit(harness.run())
