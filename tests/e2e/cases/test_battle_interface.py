"""The battle's interface in a match, as a player sees it: both players'
cards with the turn on ours, the turn counter, End turn once a hero of ours
is on the board, a click on it sends EndTurn and the turn banner crosses the
screen as the server passes the turn; the gold income popup opens and
closes; Surrender from the cogwheel's menu is sent; the connection lost
mid-match shows the aborted screen, whose Quit leads home."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, frames, screens  # noqa: E402
from harness.images import srgb8  # noqa: E402

WINDOW = "Velmorin !"
SCREEN = (1280, 720)
GREEN = srgb8(0.25, 0.85, 0.25)
RED = srgb8(0.95, 0.20, 0.20)
GOLD = srgb8(1.0, 0.85, 0.35)
# Where the pieces stand at 1280 x 720.
MY_CARD = (0, 0, 460, 86)     # above the hero list, whose current card is green too
THEIR_CARD = (820, 0, 1280, 130)
COUNTER = (400, 5, 880, 80)
FOOTER = (1100, 678, 1228, 706)   # End turn's label, left of the cogwheel
COGWHEEL = (1252, 692)
MENU = (1190, 600, 1266, 660)     # the menu's two entries
SURRENDER = (1228, 647)
BANNER = (300, 170, 980, 300)     # the text of the turn banner, 22 % down
TITLE = (300, 240, 980, 340)      # the game-over title, 40 px above the middle
QUIT = (590, 484, 690, 516)       # inside the Quit button


def near(image, box, colour, tolerance=28):
    """How many pixels of the box are within `tolerance` of the colour."""
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if all(abs(p - c) <= tolerance for p, c in zip(image.pixel(x, y)[:3], colour)))


def white(image, box):
    return near(image, box, (255, 255, 255), tolerance=20)


def label_width(image, box):
    """Width of the widest run of text columns (gaps under 10 px) inside the
    box; a lone star is too thin to count."""
    left, top, right, bottom = box
    columns = [x for x in range(left, right)
               if sum(1 for y in range(top, bottom)
                      if all(abs(p - c) <= 50 for p, c in zip(image.pixel(x, y)[:3], screens.TEXT))) >= 2]
    best, start, last = 0, None, None
    for x in columns:
        if last is None or x - last > 9:
            start = x
        last = x
        best = max(best, last - start + 1)
    return best


def reddish(image, box):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if image.pixel(x, y)[0] - max(image.pixel(x, y)[1:3]) > 90)


def differing(before, after, box, tolerance=40):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
               if any(abs(a - b) > tolerance for a, b in zip(before.pixel(x, y)[:3], after.pixel(x, y)[:3])))


class BattleInterfaceTest(harness.E2ETestCase):
    # From the home screen through two turns, the popup, the menu and the aborted screen.
    time_limit_s = 260

    def play(self, display, server, **options):
        """From the home screen to the match: (program, window, log mark before Play)."""
        program = self.start_program(["--port", server.port], display=display, log_filter="info", **options)
        window = display.wait_for_window(WINDOW, 20, program)
        # Moved only once the click was read: a click and a move in one frame press where the pointer ended.
        mark = screens.play_from_home(display, window, program, SCREEN)
        display.mouse_move(640, 450)
        return program, window, mark

    def wait_banner(self, display, program, text, mark, before, hold):
        """The band covers the board between the banner's log line and its
        removal's: the banner waits in the middle of its crossing while the file
        `hold` exists, and screenshots are taken until one shows it."""
        start = program.wait_for_log_index("Turn banner: " + text, 20, start=mark)
        name = "banner-" + text.split()[0].lower()
        deadline = frames.Deadline(60)
        while not deadline.passed():
            seen = len(program.log())
            image = harness.read_png(display.screenshot(name))
            if differing(before, image, BANNER) > 400:
                os.remove(hold)
                return image
            if any(line.message == "Turn banner removed" for line in program.log()[start:seen]):
                self.fail("the %s banner was removed before a screenshot showed it" % text)
        self.fail("the %s banner was neither seen nor removed" % text)

    def test_cards_turns_end_turn_popup_surrender_and_the_aborted_screen(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        me = battle.player(battle.my_id(), "me", 0, gold=500, gold_increment=500)
        them = battle.player(battle.OPPONENT_ID, "Rival", 1, gold=500, gold_increment=500)
        warrior = battle.hero("Warrior", "")
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [{"FindOpponent": [me, them]}]},
            {"expect": "NewBoard", "send": [battle.board(16, 16)]},
            {"hold": True, "note": "the interface before any hero", "send": [battle.spawn(warrior, "m1", (3, 2), gold=300)]},
            {"expect": "EndTurn", "send": [battle.end_turn(battle.OPPONENT_ID, gold=500)]},
            {"expect": "Surrender", "close": True},
        ]}, timeout_s=255)
        hold = os.path.join(self.out, "banner-hold")
        program, window, mark = self.play(display, server, path=self.held_program_path,
                                          env={"VELMORIN_TEST_BANNER_HOLD": hold})
        shown = program.wait_for_log_index("Turn banner: YOUR TURN", 20, start=mark)
        program.wait_for_log("Turn banner removed", 30, start=shown)

        # Our turn, no hero yet: our card green, theirs neutral, the counter, no End turn.
        start, _ = screens.wait_for_settled_picture(
            display, "battle-interface",
            lambda im: near(im, MY_CARD, GREEN) > 150 and near(im, COUNTER, GOLD) > 100, 25)
        self.assertLess(near(start, THEIR_CARD, RED), 20)
        self.assertGreater(near(start, MY_CARD, GOLD), 20)      # our gold, 500
        self.assertGreater(near(start, THEIR_CARD, GOLD), 20)   # their gold
        self.assertGreater(near(start, THEIR_CARD, (255, 0, 0)), 20)  # their name
        self.assertLess(label_width(start, FOOTER), 10)

        server.release()
        # Settled: the button grows in.
        with_hero, width = screens.wait_for_settled_picture(
            display, "end-turn", lambda im: label_width(im, FOOTER) > 40 and label_width(im, FOOTER), 20)
        self.assertLess(width, 58)
        mark = len(program.log())
        open(hold, "w").close()
        window.click(1190, 692)
        server.wait_for_request("EndTurn")
        display.mouse_move(640, 450)
        enemy_banner = self.wait_banner(display, program, "ENEMY TURN", mark, with_hero, hold)
        self.assertGreater(reddish(enemy_banner, BANNER), 30)  # the red shadow under the text
        enemy_turn, _ = screens.wait_for_settled_picture(
            display, "enemy-turn",
            lambda im: near(im, THEIR_CARD, RED) > 150 and differing(with_hero, im, BANNER) < 1000 and
            label_width(im, FOOTER) < 10, 20)
        self.assertLess(near(enemy_turn, MY_CARD, GREEN), 60)

        # The gold income popup over a dimmed screen, closed by a click beside it.
        window.click(640, 40)
        popup, _ = screens.wait_for_picture(
            display, "gold-income", lambda im: near(im, (440, 100, 840, 620), GOLD) > 300, 10)
        self.assertLess(sum(popup.pixel(60, 400)[:3]), sum(enemy_turn.pixel(60, 400)[:3]) + 1)
        window.click(60, 400)
        screens.wait_for_picture(
            display, "gold-income-closed", lambda im: near(im, (440, 100, 840, 620), GOLD) < 100, 10)

        # The cogwheel opens its menu; Surrender is its lower entry.
        window.click(*COGWHEEL)
        menu, _ = screens.wait_for_picture(display, "parameters", lambda im: label_width(im, MENU) > 40, 10)
        mark = len(program.log())
        window.click(*SURRENDER)
        server.wait_for_request("Surrender")

        # The server closes the connection: the aborted screen's title, then Quit, which leads home.
        program.wait_for_log("Entered state GameOverAborted", 20, start=mark)
        display.mouse_move(60, 400)
        aborted, _ = screens.wait_for_picture(
            display, "aborted",
            lambda im: differing(menu, im, TITLE) > 1500 and near(im, QUIT, screens.BUTTON, tolerance=10) > 1500, 20)
        mark = len(program.log())
        window.click(*map(int, screens.centre(QUIT)))
        program.wait_for_log("Entered state Home", 20, start=mark)
        program.wait_for_log("Home screen with", 20, start=mark)
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(server.stop(), 0)

    def test_in_french(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        warrior = battle.hero("Warrior", "")
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(16, 16), battle.spawn(warrior, "m1", (3, 2))]},
            {"hold": True, "note": "End turn was read"},
        ]}, timeout_s=85)
        french = harness.UserData(settings={"music_volume": 1.0, "effects_volume": 1.0, "language": "French"})
        program, _, _ = self.play(display, server, user_data=french)
        # "Fin du tour" is wider than "End turn" (51 px).
        _, width = screens.wait_for_settled_picture(
            display, "battle-interface-french", lambda im: label_width(im, FOOTER) > 40 and label_width(im, FOOTER), 30)
        self.assertGreater(width, 58)
        server.release()
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
