"""The hero editor as a player uses it: from a saved squad through squad
edition to one of its heroes, and what the screen shows there."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402
from harness.processes import poll_until  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
MIDDLE = SCREEN[0] // 2
GREEN = harness.srgb8(0.25, 0.85, 0.25)
GOLD = harness.srgb8(0.72, 0.6, 0.32)


class HeroEditionTest(harness.E2ETestCase):
    def saved_when(self, check, timeout_s=5.0):
        seen = {}

        def look():
            path = os.path.join(self.out, "config", harness.user_data.PRODUCT_FOLDER, "SquadResource")
            try:
                with open(path, "rb") as saved:
                    seen["data"] = json.loads(saved.read().decode("utf-8"))
            except (OSError, ValueError):
                return False
            return check(seen["data"])

        self.assertTrue(poll_until(look, timeout_s, interval_s=0.1), "saved squads: %r" % seen.get("data"))
        return seen["data"]

    def test_reach_a_hero_of_a_saved_squad(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})
        program = self.start_program(["--port", server.port], display=display,
                                     user_data=harness.UserData(squads=[harness.DUO]), log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        _, buttons = screens.wait_for_picture(display, "home", lambda im: len(screens.home_buttons(im)) == 4 and
                                              screens.home_buttons(im), 15)
        mark = len(program.log())
        window.click(MIDDLE, (buttons[1][0] + buttons[1][1]) // 2)
        program.wait_for_log("Squads screen with 1 squads", 10, start=mark)
        window.click(MIDDLE, 50 + (600 - 300) // 2 + 10 + 65)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        screens.wait_for_picture(display, "squad-edition",
                                 lambda im: im.count_near((183, 41, 41), (390, 435, 530, 460)) > 500, 5)
        mark = len(program.log())
        window.click(460, 280)
        program.wait_for_log("Hero edition of Bowman with 2 abilities and 2 equipments", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # The class section shows the Bowman framed green, once its pictures are laid out.
        screens.wait_for_picture(display, "hero-edition",
                                 lambda im: im.count_near(GREEN, (0, 50, SCREEN[0], 200)) > 200, 5)
        self.assertEqual(screens.late_pipelines(program), [])

        # Power alone: the filter turns green and the grid keeps the worn pieces and the Power ones.
        window.click(171, 462)
        screens.wait_for_picture(display, "hero-edition-power",
                                 lambda im: im.count_near(GREEN, (145, 450, 200, 476)) > 300, 5)
        window.click(86, 560)
        data = self.saved_when(lambda data: len(data["squads"][0]["squad"][0]["equipments"]) == 3)
        self.assertEqual(data["squads"][0]["squad"][0]["equipments"][:2], ["LongBow", "MagicHat"])
        screens.wait_for_picture(display, "hero-edition-equipped",
                                 lambda im: im.count_near(GREEN, (30, 505, 140, 615)) > 300, 5)
        mark = len(program.log())
        window.click(MIDDLE, 683)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
