"""The add-hero panel: the add-hero button on our card opens a dimmed panel
listing our squad as priced cards; the wheel scrolls the list, and Close
closes it."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, images, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
GOLD_BORDER = (184, 153, 82)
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
    """The rows where a full row of cards has its gold border: four cards make over 500 px of it."""
    rows = []
    for y in range(60, SCREEN[1] - 80):
        if image.count_near(GOLD_BORDER, (60, y, 1200, y + 1), tolerance=30) > 500:
            rows.append(y)
    return rows


class AddHeroPanelTest(harness.E2ETestCase):
    time_limit_s = 90

    def test_open_scroll_and_close(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        squad = [battle.hero(name, "") for name in CLASSES]
        me = battle.player(battle.my_id(), "me", 0, squad=squad, gold=5000)
        them = battle.player(battle.OPPONENT_ID, "Rival", 1)
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [{"FindOpponent": [me, them]}], "note": "pairing"},
            {"expect": "NewBoard", "note": "the battle asks for its board"},
            {"send": [battle.board(16, 16), battle.end_turn(battle.my_id(), gold=5000)]},
        ]}, timeout_s=85)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] - 5)
        _, button = screens.wait_for_settled_picture(display, "our-turn", add_hero_button, 20)

        mark = len(program.log())
        window.click(*button)
        program.wait_for_log("Opening the add-hero panel", 10, start=mark)
        display.mouse_move(SCREEN[0] // 2, SCREEN[1] // 2)
        opened, rows = screens.wait_for_settled_picture(display, "panel-open", lambda im: gold_rows(im), 20)
        # The corners are dimmed over the board.
        self.assertLess(max(opened.pixel(3, SCREEN[1] - 3)[:3]), 40)

        # Three wheel notches down move the cards up by 120 px.
        display.scroll(3)
        _, moved = screens.wait_for_settled_picture(
            display, "panel-scrolled", lambda im: gold_rows(im) != rows and gold_rows(im), 10)
        self.assertTrue(any(abs(r - 120 - m) <= 3 for r in rows for m in moved), (rows, moved))

        # Close, at the bottom of the panel.
        window.click(SCREEN[0] // 2, int(SCREEN[1] * 0.925) - 22)
        screens.wait_for_settled_picture(display, "panel-closed", lambda im: not gold_rows(im), 10)
        self.assertEqual(screens.late_pipelines(program), [])
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
