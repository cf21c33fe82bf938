"""A hero placed as a player places one at the start of a match: the add-hero
button opens the panel, a press on a hero card closes it and lights the five
summoning cells of our corner, a press on one of them asks the server to
summon the hero there, and the server's answer makes the hero appear on it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402
from test_add_hero_panel import GOLD_BORDER, add_hero_button  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
# Where the first player summons while none of its heroes stands on the board.
CORNER = [(15, 0), (15, 1), (15, 2), (14, 0), (13, 0)]
# The corner brazier's flames stand in front of (15, 0).
SEEN = CORNER[1:]
ELSEWHERE = [(14, 1), (10, 10), (0, 15)]
TARGET = (15, 2)



def redness(image, cell):
    r, g, _ = battle.cell_colour(image, cell)
    return r - g


def panel_open(image):
    """The panel dims the board behind it."""
    return sum(battle.cell_colour(image, (8, 8))) / 3.0 < 100


def first_card(image):
    """The centre of the panel's first hero card, inside its gold border."""
    if not panel_open(image):
        return None
    gold = [(x, y) for y in range(60, 660, 2) for x in range(100, 1180, 2)
            if all(abs(a - b) <= 30 for a, b in zip(image.pixel(x, y)[:3], GOLD_BORDER))]
    if len(gold) < 200:
        return None
    left = min(x for x, _ in gold)
    card = [(x, y) for x, y in gold if x <= left + 230]  # a card is about 220 px wide
    xs, ys = [x for x, _ in card], [y for _, y in card]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2



class PlacementTest(harness.E2ETestCase):
    time_limit_s = 240  # loading, a match and its screenshots on a loaded lavapipe

    def test_first_hero_on_a_corner_cell(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        warrior, bowman = battle.hero("Warrior", "Ana"), battle.hero("Bowman", "Bo")
        me = battle.player(battle.my_id(), "me", 0, squad=[warrior, bowman], gold=5000)
        them = battle.player(battle.OPPONENT_ID, "Rival", 1)
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [{"FindOpponent": [me, them]}], "note": "pairing"},
            {"expect": "NewBoard", "note": "the battle asks for its board"},
            {"send": [battle.board(16, 16), battle.end_turn(battle.my_id(), gold=5000)]},
            {"expect": {"SpawnCharacter": [0, {"i": TARGET[0], "j": TARGET[1]}]}, "note": "the summon asked",
             "send": [battle.spawn(warrior, "ana", TARGET, gold=4000)]},
        ]}, timeout_s=230)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        screens.play_from_home(display, window, program, SCREEN)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] - 5)
        start, button = screens.wait_for_settled_picture(display, "our-turn", add_hero_button, 30)

        mark = len(program.log())
        window.click(*button)
        program.wait_for_log("Opening the add-hero panel", 30, start=mark)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2)
        _, card = screens.wait_for_settled_picture(display, "panel-open", first_card, 30)

        # The card's press closes the panel and lights our corner's five cells.
        window.click(*card)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)

        def corner_lit(image):
            return not panel_open(image) and all(redness(image, cell) > redness(start, cell) + 30 for cell in SEEN)

        lit, _ = screens.wait_for_picture(display, "placement-cells", corner_lit, 30)
        for cell in ELSEWHERE:
            self.assertLess(redness(lit, cell), redness(start, cell) + 15, "cell %s is lit" % (cell,))

        # A press on one of them asks for the summon; the server's answer puts the hero there.
        window.click(*(int(c) for c in battle.on_screen(*TARGET)))
        server.wait_for_request({"SpawnCharacter": "*"}, 30)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)

        def placed(image):
            return (battle.figure_change(start, image, TARGET) > 40
                    and all(redness(image, cell) < redness(start, cell) + 15 for cell in SEEN if cell != TARGET))

        screens.wait_for_picture(display, "placing", placed, 45)
        # The newcomer joins our hero list as the current hero: a card framed in green.
        screens.wait_for_picture(
            display, "placed", lambda im: placed(im) and harness.near(im.pixel(13, 140), (64, 217, 64), 12), 30)
        self.interrupt_battle(program, server)


if __name__ == "__main__":
    sys.exit(harness.run())
