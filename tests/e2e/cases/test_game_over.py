"""The end of a match, as a player sees it: the server's EndGame naming us
opens the victory screen, naming the opponent the defeat screen; each shows
its title in its own colours over its banner, then Quit, which leads home,
from where the next match is played in the same run, Home standing on the
same backdrop each time. A match that ends with a hero's death first closes
in on the fallen hero, then opens the screen."""

import os
import shutil
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, match, screens  # noqa: E402

WINDOW = "Velmorin !"
SCREEN = (1280, 720)
TITLE = match.END_TITLE_BOX      # the title, 40 px above the middle
QUIT = (590, 484, 690, 516)       # inside the Quit button
SKY = (1000, 100, 1260, 180)      # black sky beside the board's far corner, below the opponent's card
ENDS = match.END_TITLES           # title colour, shadow colour
# Where only the backdrop draws on Home, over the stage's dark sky and floor: the corners beside the title,
# and below the heroes on either side of the stage's glow under the buttons.
BACKDROP_BANDS = [(0, 0, 380, 160), (900, 0, 1280, 160), (100, 540, 500, 650), (790, 540, 1180, 650)]
BACKDROP_LUMA = 14                # the stage there stays below 4; the orbs and sparks rise well above it


def near(image, box, colour, tolerance=12):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if all(abs(p - c) <= tolerance for p, c in zip(image.pixel(x, y)[:3], colour)))


def brightness(image, box):
    left, top, right, bottom = box
    values = [sum(image.pixel(x, y)[:3]) / 3 for y in range(top, bottom, 2) for x in range(left, right, 2)]
    return sum(values) / len(values)


def backdrop_lit(image):
    """The share of lit pixels in the bands where only the backdrop's orbs and sparks draw."""
    lit = total = 0
    for left, top, right, bottom in BACKDROP_BANDS:
        for y in range(top, bottom, 2):
            for x in range(left, right, 2):
                r, g, b = image.pixel(x, y)[:3]
                lit += (2 * r + 7 * g + b) / 10 > BACKDROP_LUMA
                total += 1
    return lit / total


def match_steps(first_step, winner):
    """One match from our FindOpponent to its end: a hero of ours on the
    board, then the server ends the match and the client hangs up."""
    me = battle.my_id(first_step)
    return [
        {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [battle.pairing(first_step)], "note": "pairing"},
        {"expect": "NewBoard", "send": [battle.board(16, 16), battle.spawn(battle.hero("Warrior", ""), "m1", (3, 2))]},
        {"hold": True, "note": "the match is on screen", "send": [{"EndGame": me if winner == "me" else winner}]},
        {"expect_close": True},
    ]


class GameOverTest(harness.E2ETestCase):
    time_limit_s = 230

    def end_screen(self, display, program, window, end, mark):
        """The screen of `end` after the server ended the match; Quit leads home.
        Returns the title's (left, right)."""
        state = {"victory": "GameOverVictory", "defeat": "GameOverDefeat"}[end]
        program.wait_for_log("Entered state " + state, 20, start=mark)
        title, shadow = ENDS[end]
        other_title, _ = ENDS["defeat" if end == "victory" else "victory"]
        # Read once the title has faded in and Quit has shown.
        image, _ = screens.wait_for_settled_picture(
            display, end,
            lambda im: near(im, TITLE, title) > 800 and near(im, QUIT, screens.BUTTON, tolerance=10) > 1500 and
            match.end_title_span(im, end), 60)
        self.assertGreater(near(image, TITLE, shadow, tolerance=40), 150, "the title's shadow")
        self.assertLess(near(image, TITLE, other_title, tolerance=6), near(image, TITLE, title) / 4)
        box = match.end_title_span(image, end)
        mark = len(program.log())
        window.click(*map(int, screens.centre(QUIT)))
        program.wait_for_log("Entered state Home", 20, start=mark)
        program.wait_for_log("Home screen with", 20, start=mark)
        return box

    def test_victory_then_defeat_each_quit_home(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": match_steps(0, "me") + match_steps(4, battle.OPPONENT_ID)},
                                   timeout_s=225)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(WINDOW, 20, program)
        spans = {}
        lit = {}
        for end in ("victory", "defeat"):
            mark = screens.play_from_home(display, window, program, SCREEN)
            # The last picture of Home before Play, kept to be looked at.
            home = os.path.join(display.out_dir, "home-before-%s.png" % end)
            shutil.copyfile(os.path.join(display.out_dir, "home.png"), home)
            lit["before " + end] = backdrop_lit(harness.read_png(home))
            display.mouse_move(640, 700)
            program.wait_for_log("Turn banner removed", 30, start=mark)
            mark = len(program.log())
            server.release()
            spans[end] = self.end_screen(display, program, window, end, mark)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        home, _ = screens.wait_for_settled_picture(
            display, "home-after-defeat", lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im),
            15)
        lit["after defeat"] = backdrop_lit(home)
        # The backdrop's orbs and sparks float over the stage on every return home.
        for when, share in lit.items():
            self.assertGreater(share, 0.02, "Home %s: lit shares %s" % (when, lit))
        # "YOU LOSE" is the wider title, both centred.
        widths = {end: right - left for end, (left, right) in spans.items()}
        self.assertGreater(widths["defeat"], widths["victory"] + 10, widths)
        for left, right in spans.values():
            self.assertLess(abs((left + right) / 2 - SCREEN[0] / 2), 12)
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.stop(), 0)

    def test_a_death_that_ends_the_match_is_closed_in_on_before_the_defeat_screen(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        steps = match_steps(0, battle.OPPONENT_ID)
        steps[2]["send"] = [battle.end_turn(battle.OPPONENT_ID, changes=[battle.death("m1")]),
                            {"EndGameWithDeath": [battle.OPPONENT_ID, "m1"]}]
        server = self.start_server({"steps": steps})
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(WINDOW, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        display.mouse_move(640, 700)
        program.wait_for_log("Turn banner removed", 30, start=mark)
        before = harness.read_png(display.screenshot("before-the-death"))
        mark = len(program.log())
        server.release()
        program.wait_for_log("Entered state GameOverDefeat", 20, start=mark)
        program.wait_for_log("Final death close-up on m1", 20, start=mark)
        self.end_screen(display, program, window, "defeat", mark)
        warnings = [line.message for line in program.log()[mark:]
                    if line.target.endswith("game_over::cinematic") and line.level == "WARN"]
        self.assertEqual(warnings, [])
        # The camera stays closed in on where the hero fell: the board fills the
        # sky above its far right edge.
        closed_in = harness.read_png(os.path.join(display.out_dir, "defeat.png"))
        self.assertLess(brightness(before, SKY), 40)
        self.assertGreater(brightness(closed_in, SKY), 90)
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.stop(), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
