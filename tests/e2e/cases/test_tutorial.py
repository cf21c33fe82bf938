"""The guided tour as a new player meets it: the welcome panel in the top-right
corner of the home screen, Next moving it on, Skip ending it for good, and the
same panel in French.

One program run per step of the story, all on one user data folder: a run
that only pressed Next starts the tour again; a run after Skip shows none."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens, tour  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)


class TutorialTest(harness.E2ETestCase):
    # Four starts of the program, each through the loading screen.
    time_limit_s = 110

    def launch(self, display, server, name):
        program = self.start_program(["--port", server.port], display=display, name=name, user_data=None)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Entered state Home", 30)
        return program, window

    def tutorial_file(self):
        return tour.tutorial_file(self.user_data_dir)

    def quit(self, program, window):
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_a_new_player_is_shown_the_tour_until_skipping_it(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})

        # A new player: no user data at all.
        program, window = self.launch(display, server, "program")
        program.wait_for_log(tour.PANEL_LOG + "Welcome to Velmorin", 10)
        welcome = tour.settled_panel(display, "tutorial-welcome")
        x0, y0, x1, _ = welcome.box
        self.assertLessEqual(abs(x1 - (SCREEN[0] - 20)), 2, "the panel's right side is not 20 px from the edge")
        self.assertLessEqual(abs(y0 - 20), 2, "the panel's top is not 20 px from the top")
        self.assertLessEqual(abs((x1 - x0) - 390), 3, "the panel is not 390 px wide")
        self.assertEqual(len(welcome.buttons), 2, "the welcome panel shows Skip and Next")
        self.assertGreater(welcome.title_width, 120)

        window.click(*welcome.centre(1))  # Next
        program.wait_for_log(tour.PANEL_LOG + "How to play", 5)
        how_to_play = tour.settled_panel(display, "tutorial-how-to-play")
        self.assertLess(how_to_play.title_width, welcome.title_width - 40, "the title did not change")
        self.assertEqual(len(how_to_play.buttons), 2)
        self.quit(program, window)
        self.assertIsNone(self.tutorial_file(), "Next wrote the tour's file")

        # Without Skip the next start shows the tour from its welcome again.
        program, window = self.launch(display, server, "program-again")
        program.wait_for_log(tour.PANEL_LOG + "Welcome to Velmorin", 10)
        again = tour.settled_panel(display, "tutorial-welcome-again")
        self.assertLessEqual(abs(again.title_width - welcome.title_width), 2)

        window.click(*again.centre(0))  # Skip
        tour.wait_for_no_panel(display, "tutorial-skipped")
        tour.wait_for_tutorial_file(self.user_data_dir, b"done")
        self.quit(program, window)

        # After Skip: no panel, not even for a frame.
        program, window = self.launch(display, server, "program-after-skip")
        program.wait_for_log("Tutorial at stage 15 in Home", 5)
        # Once the home buttons stand still, the screen is as the player sees it.
        screens.wait_for_settled_picture(display, "tutorial-after-skip", lambda im: len(screens.home_buttons(im)) == 4
                                         and screens.home_buttons(im), 20)
        self.assertFalse(tour.Panel(harness.read_png(display.screenshot("tutorial-after-skip"))).present)
        self.assertEqual(tour.panels_logged(program), [])
        self.quit(program, window)

        # The tour again, in French: the same corner, the translated title.
        os.remove(os.path.join(self.out, "config", "velmorin", "Tutorial"))
        with open(os.path.join(self.out, "config", "velmorin", "Settings"), "w") as f:
            json.dump({"music_volume": 1.0, "effects_volume": 1.0, "language": "French"}, f)
        program, window = self.launch(display, server, "program-french")
        program.wait_for_log(tour.PANEL_LOG + "Bienvenue dans Velmorin", 10)
        french = tour.settled_panel(display, "tutorial-welcome-french")
        self.assertEqual(french.box[:3], welcome.box[:3])
        # "Bienvenue dans Velmorin" is four letters longer than "Welcome to Velmorin".
        self.assertGreater(french.title_width, welcome.title_width + 25, "the title is not the French one")
        self.quit(program, window)


if __name__ == "__main__":
    sys.exit(harness.run())
