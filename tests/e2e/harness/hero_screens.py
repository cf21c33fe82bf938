"""The way from home to a hero of the saved "Duo" squad, as a player clicks
it, and the squads file the program keeps: shared by the hero edition cases."""

import json
import os

from . import screens
from .images import srgb8
from .processes import poll_until
from .user_data import DUO, PRODUCT_FOLDER, UserData

TITLE = "Velmorin !"
SCREEN = (1280, 720)
MIDDLE = SCREEN[0] // 2
GREEN = srgb8(0.25, 0.85, 0.25)
DELETE = (183, 41, 41)
OK_BUTTON = (MIDDLE, 683)
# Rows through the top padding of the class buttons and of the first row of ability buttons:
# idle buttons are dark there, a chosen one is green.
CLASS_ROW, ABILITY_ROW = 127, 280


def button_spans(image, y, colour=screens.BUTTON):
    """(left, right) of each idle picker button along row y."""
    return image.row_runs(y, colour, tolerance=6, min_length=20)


def chosen(image, span, y):
    """Whether the picker button found idle at `span` along row y is now framed green."""
    return image.count_near(GREEN, (span[0] - 6, y - 4, span[1] + 6, y + 40)) > 400


class HeroEditionSteps:
    """For an E2ETestCase: start the program on Duo and walk to its first hero."""

    def start(self, user_data=UserData(squads=[DUO])):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})
        return (display, server) + self.launch(display, server, user_data)

    def launch(self, display, server, user_data, name="program"):
        program = self.start_program(["--port", server.port], display=display, user_data=user_data,
                                     log_filter="info", name=name)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        return program, window

    def reach_hero(self, display, program, window, hero="Bowman with 2 abilities and 2 equipments", squad="Duo"):
        """From home through the one squad's edition (Duo's by default) to its first hero; returns the
        settled screen, and keeps the squad edition's in `squad_edition_picture`."""
        _, buttons = screens.wait_for_settled_picture(
            display, "home", lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im), 15)
        mark = len(program.log())
        window.click(MIDDLE, (buttons[1][0] + buttons[1][1]) // 2)
        program.wait_for_log("Squads screen with 1 squads", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        screens.wait_for_picture(display, "squads", lambda im: screens.squads_list_shown(im, 1), 10)
        # Duo's card, the only row, in the middle of the list.
        window.click(MIDDLE, 50 + (600 - 300) // 2 + 10 + 65)
        return self.enter_hero(display, program, window, hero, mark, squad)

    def enter_hero(self, display, program, window, hero, mark, squad="Duo"):
        """From the squad's edition (two heroes) to its first hero, once the class section is laid out."""
        program.wait_for_log("Squad edition of %s with 2 heroes" % squad, 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        self.squad_edition_picture, _ = screens.wait_for_settled_picture(
            display, "squad-edition", lambda im: im.count_near(DELETE, (390, 435, 530, 460)) > 500, 20)
        mark = len(program.log())
        window.click(460, 280)
        program.wait_for_log("Hero edition of " + hero, 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        image, _ = screens.wait_for_settled_picture(
            display, "hero-edition", lambda im: im.count_near(GREEN, (0, 50, SCREEN[0], 200)) > 200, 20)
        return image

    def saved_when(self, check, timeout_s=5.0):
        """The squads file once check(its content) holds."""
        seen = {}

        def look():
            path = os.path.join(self.out, "config", PRODUCT_FOLDER, "SquadResource")
            try:
                with open(path, "rb") as saved:
                    seen["data"] = json.loads(saved.read().decode("utf-8"))
            except (OSError, ValueError):
                return False
            return check(seen["data"])

        self.assertTrue(poll_until(look, timeout_s, interval_s=0.1), "saved squads: %r" % seen.get("data"))
        return seen["data"]
