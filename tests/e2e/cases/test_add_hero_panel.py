"""The add-hero panel: the add-hero button on our card opens a dimmed panel
listing our squad as priced cards; the wheel scrolls the list, Close closes
it, and pressing a card closes it and lights the cells where that hero may be
placed."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, images, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
GOLD_BORDER = (184, 153, 82)
# Where the first player places a hero while it has nobody on the board (but (15, 0), behind a
# brazier), and a cell it may not.
FIRST_CORNER = [(15, 1), (15, 2), (14, 0), (13, 0)]
AWAY = (10, 5)
CLASSES = ["Warrior", "Bowman", "Wizard", "Thief", "Robot", "Necromancer", "Druid", "Troll", "Mermaid", "Scientist"]


def add_hero_button(image):
    """The add-hero button on our card: the block of the button grey inside the card's green, its centre."""
    card = [(x, y) for y in range(0, 140) for x in range(0, 460)
            if images.near(image.pixel(x, y), (12, 61, 24), 6)]
    if len(card) < 2000:
        return None
    left, right = min(x for x, _ in card), max(x for x, _ in card)
    top, bottom = min(y for _, y in card), max(y for _, y in card)
    grey = [(x, y) for y in range(top, bottom) for x in range(left, right)
            if images.near(image.pixel(x, y), (33, 36, 41), 6)]
    if len(grey) < 200:
        return None
    return (sum(x for x, _ in grey) // len(grey), sum(y for _, y in grey) // len(grey))


def gold_rows(image):
    """The rows where a full row of cards has its gold border: four cards make over 500 px of it
    (every third pixel is read, for speed)."""
    rows = []
    for y in range(60, SCREEN[1] - 80):
        if sum(1 for x in range(60, 1200, 3) if images.near(image.pixel(x, y), GOLD_BORDER, 30)) > 500 // 3:
            rows.append(y)
    return rows


class AddHeroPanelTest(harness.E2ETestCase):
    time_limit_s = 180

    def test_open_scroll_and_close(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        squad = [battle.hero(name, "") for name in CLASSES]
        me = battle.player(battle.my_id(), "me", 0, squad=squad, gold=5000)
        them = battle.player(battle.OPPONENT_ID, "Rival", 1)
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [{"FindOpponent": [me, them]}], "note": "pairing"},
            {"expect": "NewBoard", "note": "the battle asks for its board"},
            {"send": [battle.board(16, 16), battle.end_turn(battle.my_id(), gold=5000)]},
        ]}, timeout_s=175)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] - 5)
        _, button = screens.wait_for_settled_picture(display, "our-turn", add_hero_button, 20)

        mark = len(program.log())
        window.click(*button)
        program.wait_for_log("Opening the add-hero panel", 20, start=mark)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2)
        opened, rows = screens.wait_for_settled_picture(display, "panel-open", lambda im: gold_rows(im), 20)
        # The corners are dimmed over the board.
        self.assertLess(max(opened.pixel(3, SCREEN[1] - 3)[:3]), 40)

        # Three wheel notches down move the cards up by 120 px.
        display.scroll(3)
        _, moved = screens.wait_for_settled_picture(
            display, "panel-scrolled", lambda im: (lambda now: now != rows and now)(gold_rows(im)), 20)
        self.assertTrue(any(abs(r - 120 - m) <= 3 for r in rows for m in moved), (rows, moved))

        # Close, at the bottom of the panel.
        window.click(SCREEN[0] // 2, int(SCREEN[1] * 0.925) - 22)
        closed, _ = screens.wait_for_settled_picture(display, "panel-closed", lambda im: not gold_rows(im) and "closed", 20)

        # Open again and press the first card (the Warrior): the panel goes, the corner lights up.
        mark = len(program.log())
        window.click(*button)
        program.wait_for_log("Opening the add-hero panel", 20, start=mark)
        _, rows = screens.wait_for_settled_picture(display, "panel-reopened", lambda im: gold_rows(im), 20)
        window.click(260, rows[0] + 150)

        def cells(image, cells):
            return [image.pixel(*map(int, battle.on_screen(i, j)))[:3] for i, j in cells]

        def placing(image):
            if gold_rows(image):
                return None
            lit = [not images.near(now, then, 25) for now, then in zip(cells(image, FIRST_CORNER), cells(closed, FIRST_CORNER))]
            return all(lit) and "lit"

        placed, _ = screens.wait_for_settled_picture(display, "placement", placing, 20)
        self.assertTrue(images.near(cells(placed, [AWAY])[0], cells(closed, [AWAY])[0], 12))
        self.assertEqual(screens.late_pipelines(program), [])
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
