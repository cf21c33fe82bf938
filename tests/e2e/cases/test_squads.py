"""The squads screens as a player uses them: from home to the squad list, a
new squad named by typing, a hero added by name up to hero edition, the list
showing each squad's classes and cost, deleting, playing, the squads and the
squad chosen to play kept across a restart, and the French labels. Each test
starts from files written before launch, so that none runs long."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402
from harness.hero_screens import OK_BUTTON  # noqa: E402
from harness.processes import poll_until  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
MIDDLE = SCREEN[0] // 2
GOLD = harness.srgb8(0.72, 0.6, 0.32)
COST = harness.srgb8(0.5, 0.5, 0.1)
DELETE = harness.srgb8(0.75, 0.12, 0.12)
PLAY = (SCREEN[0] - 60, SCREEN[1] - 35)

# The list stands between the header and the footer (y 50 to 650), rows of
# 150 px and the create button below them, centred as a block.
LIST_TOP, LIST_HEIGHT, ROW = 50, 600, 150


def row_top(index, squads):
    """Top of the card of row `index` when the list holds `squads` rows and fits."""
    free = LIST_HEIGHT - ROW * (squads + 1)
    return LIST_TOP + free // 2 + ROW * index + 10


def create_centre(squads):
    return MIDDLE, row_top(squads, squads) + 65


def delete_centre(index, squads):
    # The card is 450 px wide right of the 32 px select button: x 431 to 881 for a centred row.
    return MIDDLE + 251 - 10 - 6 - 13, row_top(index, squads) + 130 - 5 - 13


def select_centre(index, squads):
    return MIDDLE - 251 + 16, row_top(index, squads) + 65


# The widest letters, as many as a squad name and a hero name take.
LONG_SQUAD = "W" * 32
LONG_HERO = "W" * 16
# The text panel is 200 px wide with 10 px of padding around its field.
FIELD = (MIDDLE - 90, MIDDLE + 90)
BACK = (35, SCREEN[1] - 35)


def squad_edition_shown(image):
    """The squad edition screen's cost card stands at the foot of the screen."""
    return image.count_near(COST, (540, 640, 740, 712)) > 300


def create_slot_shown(image):
    """The squad edition's create slot, centred in the list, once the list was measured."""
    return image.count_near(screens.BUTTON, (MIDDLE - 70, 200, MIDDLE + 70, 440)) > 8000


def text_outside(image, left, right, top=0, bottom=SCREEN[1]):
    """Text-coloured pixels in the band top..bottom left of `left` or right of `right`."""
    return sum(image.count_near(screens.TEXT, box, tolerance=screens.TEXT_TOLERANCE)
               for box in ((0, top, left, bottom), (right, top, SCREEN[0], bottom)))


# A squad's heroes as the server receives them with FindOpponent, told apart by their classes.
def find_opponent_with(squad):
    return {"FindOpponent": ["*", "*", [{"class": hero["class"]} for hero in squad["squad"]]]}


def saved_squads(case):
    path = os.path.join(case.out, "config", harness.user_data.PRODUCT_FOLDER, "SquadResource")
    try:
        with open(path, "rb") as saved:
            return json.loads(saved.read().decode("utf-8"))
    except (OSError, ValueError):
        return None


class SquadsTest(harness.E2ETestCase):
    # The long names' case walks through four screens on the software device.
    time_limit_s = 120

    def start(self, user_data=harness.RETURNING_PLAYER, steps=()):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": list(steps)})
        program = self.start_program(["--port", server.port], display=display, user_data=user_data,
                                     log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        return display, server, program, window

    def press_home_button(self, display, window, index):
        _, buttons = screens.wait_for_picture(display, "home", lambda im: len(screens.home_buttons(im)) == 4 and
                                              screens.home_buttons(im), 15)
        window.click(MIDDLE, (buttons[index][0] + buttons[index][1]) // 2)

    def play_from_home(self, display, program, window, server, squad):
        """Home's play button starts match making with that squad."""
        mark, requests = len(program.log()), len(server.requests())
        self.press_home_button(display, window, 0)
        self.wait_state(program, "MatchMaking", mark)
        server.wait_for_request(find_opponent_with(squad), start=requests)

    def restart(self, server, display, home="Home screen with"):
        """The program again, on the files the last one left."""
        program = self.start_program(["--port", server.port], display=display, user_data=None, log_filter="info",
                                     name="restarted")
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log(home, 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        return program, window

    def open_squads(self, display, program, window, squads):
        mark = len(program.log())
        self.press_home_button(display, window, 1)
        program.wait_for_log("Squads screen with %d squads" % squads, 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # A press on a row waits for the rows, not the home screen's last frames.
        screens.wait_for_picture(display, "squads", lambda im: screens.squads_list_shown(im, squads), 10)

    def wait_state(self, program, state, mark):
        program.wait_for_log("Entered state %s" % state, 10, start=mark)

    def saved_when(self, check, timeout_s=5.0):
        seen = {}

        def look():
            seen["data"] = saved_squads(self)
            return seen["data"] is not None and check(seen["data"])

        self.assertTrue(poll_until(look, timeout_s, interval_s=0.1), "saved squads: %r" % seen.get("data"))
        return seen["data"]

    def test_create_a_squad_and_a_hero_by_typing_their_names(self):
        display, server, program, window = self.start()
        self.open_squads(display, program, window, 1)

        mark = len(program.log())
        window.click(*create_centre(1))
        self.wait_state(program, "InputText", mark)
        screens.wait_for_picture(display, "squad-name-prompt",
                                 lambda im: im.count_near(harness.srgb8(0.25, 0.85, 0.25),
                                                          (MIDDLE - 60, 300, MIDDLE + 60, 420)) > 600, 5)
        display.type_text("Novas")
        window.key("BackSpace")
        window.key("Return")
        program.wait_for_log("Squad edition of Nova with 0 heroes", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # The empty squad shows its create slot once the list was measured, and its cost card. The squads
        # screen's rows fill the same place with the same colour, and its last frames are still on the screen
        # when the edition's line is logged: a press then is lost.
        screens.wait_for_picture(display, "squad-edition-empty",
                                 lambda im: squad_edition_shown(im) and create_slot_shown(im), 5)
        self.saved_when(lambda data: [s["name"] for s in data["squads"]] == ["Duo", "Nova"] and data["edited"] == 1)

        mark = len(program.log())
        window.click(MIDDLE, 320)
        self.wait_state(program, "InputText", mark)
        display.type_text("Zed")
        window.key("Return")
        self.wait_state(program, "HeroEdition", mark)
        data = self.saved_when(lambda data: len(data["squads"][1]["squad"]) == 1)
        self.assertEqual(data["squads"][1]["squad"][0]["name"], "Zed")
        self.assertEqual(data["squads"][1]["squad"][0]["class"], "Warrior")
        self.assertEqual(data["hero_edited"], 0)
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_a_deleted_squad_stays_deleted_after_a_restart(self):
        display, server, program, window = self.start(harness.UserData(squads=[harness.DUO, harness.EMPTY_SQUAD]))
        self.open_squads(display, program, window, 2)
        window.click(*delete_centre(1, 2))
        self.saved_when(lambda data: [s["name"] for s in data["squads"]] == ["Duo"])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

        # The files as the program left them.
        again, window = self.restart(server, display, "Home screen with 1 squads")
        window.key("Escape")
        self.assertEqual(again.wait_exit(10), 0)

    def test_rows_show_classes_and_cost_and_a_squad_can_be_deleted(self):
        display, server, program, window = self.start(harness.UserData(squads=[harness.DUO, harness.EMPTY_SQUAD]))
        self.open_squads(display, program, window, 2)
        top = row_top(0, 2)
        # Two framed class pictures side by side in Duo's card, its olive cost badge top right.
        image, _ = screens.wait_for_picture(display, "squads-two-rows",
                                            lambda im: im.count_near(GOLD, (MIDDLE - 40, top + 50, MIDDLE + 40,
                                                                            top + 100)) > 60, 5)
        self.assertGreater(image.count_near(COST, (MIDDLE + 130, top, MIDDLE + 245, top + 30)), 40)
        self.assertGreater(image.count_near(DELETE, (MIDDLE + 200, top + 95, MIDDLE + 245, top + 130)), 200)
        # The empty squad has no pictures.
        self.assertLess(image.count_near(GOLD, (MIDDLE - 40, row_top(1, 2) + 50, MIDDLE + 40, row_top(1, 2) + 100)),
                        5)

        window.click(*delete_centre(1, 2))
        self.saved_when(lambda data: [s["name"] for s in data["squads"]] == ["Duo"])
        # One row left, back in the middle of the list.
        screens.wait_for_picture(display, "squads-one-row",
                                 lambda im: im.count_near(GOLD, (MIDDLE - 40, row_top(0, 1) + 50, MIDDLE + 40,
                                                                 row_top(0, 1) + 100)) > 60, 5)
        self.assertEqual(screens.late_pipelines(program), [])
        mark = len(program.log())
        window.click(35, SCREEN[1] - 35)
        program.wait_for_log("Home screen with 1 squads", 10, start=mark)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_select_a_squad_and_play_it(self):
        display, server, program, window = self.start(
            harness.UserData(squads=[harness.EMPTY_SQUAD, harness.DUO], selected=0),
            steps=[{"expect": {"FindOpponent": ["*", "*", "*"]}}])
        self.open_squads(display, program, window, 2)
        window.click(*select_centre(1, 2))
        self.saved_when(lambda data: data["selected"] == 1)
        display.mouse_move(SCREEN[0] - 1, 30)
        mark = len(program.log())
        window.click(*PLAY)
        self.wait_state(program, "MatchMaking", mark)
        server.wait_for_request("FindOpponent")
        display.screenshot("match-making-from-squads")
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(saved_squads(self)["selected"], 1)

    def test_the_squad_played_from_squad_edition_is_played_after_a_restart(self):
        """A new player's built-in squads: Legion, over the limit, is selected; Duo is played from its own screen."""
        legion_and_duo = harness.UserData(squads=None)
        display, server, program, window = self.start(legion_and_duo, steps=[
            {"expect": find_opponent_with(harness.DUO)}, {"expect": find_opponent_with(harness.DUO)}])
        self.open_squads(display, program, window, 2)
        mark = len(program.log())
        window.click(MIDDLE, row_top(1, 2) + 65)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        screens.wait_for_picture(display, "duo-edition", squad_edition_shown, 5)
        mark = len(program.log())
        window.click(*PLAY)
        self.wait_state(program, "MatchMaking", mark)
        server.wait_for_request(find_opponent_with(harness.DUO))
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(saved_squads(self)["selected"], 1)

        program, window = self.restart(server, display)
        self.play_from_home(display, program, window, server, harness.DUO)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(server.stop(), 0)

    def test_deleting_a_squad_above_the_selected_one_keeps_it_selected(self):
        """Alpha, Bravo and Charlie with Bravo selected; only Bravo can be played."""
        alpha, charlie = dict(harness.EMPTY_SQUAD, name="Alpha"), dict(harness.EMPTY_SQUAD, name="Charlie")
        bravo = dict(harness.DUO, name="Bravo")
        display, server, program, window = self.start(
            harness.UserData(squads=[alpha, bravo, charlie], selected=1),
            steps=[{"expect": find_opponent_with(bravo)}, {"expect": find_opponent_with(bravo)}])
        self.open_squads(display, program, window, 3)
        window.click(*delete_centre(0, 3))
        data = self.saved_when(lambda data: [s["name"] for s in data["squads"]] == ["Bravo", "Charlie"])
        self.assertEqual(data["selected"], 0)
        mark = len(program.log())
        window.click(*BACK)
        program.wait_for_log("Home screen with 2 squads", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        self.play_from_home(display, program, window, server, bravo)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(saved_squads(self)["selected"], 0)

        program, window = self.restart(server, display)
        self.play_from_home(display, program, window, server, bravo)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(server.stop(), 0)

    def long_names_stay_in_their_fields(self, language):
        """A squad and a hero named with the widest letters: the typed text keeps its end in view inside the
        field, and every row and card holding the names clips them to itself."""
        settings = {"music_volume": 1.0, "effects_volume": 1.0, "language": language}
        display, server, program, window = self.start(harness.UserData(squads=[harness.DUO], settings=settings))
        tag = language.lower()
        self.open_squads(display, program, window, 1)
        mark = len(program.log())
        window.click(*create_centre(1))
        self.wait_state(program, "InputText", mark)
        display.type_text(LONG_SQUAD)
        # The whole name is typed once the field's text reaches its right edge; nothing runs past the panel.
        image, box = screens.wait_for_picture(
            display, "long-squad-name-" + tag,
            lambda im: (lambda b: b if b and b[2] >= FIELD[1] - 4 else None)(
                screens.text_box(im, (FIELD[0] - 120, 250, FIELD[1] + 120, 470))), 10)
        self.assertGreaterEqual(box[0], FIELD[0], "the typed name runs out of its field on the left")
        self.assertLessEqual(box[2], FIELD[1], "the typed name runs out of its field on the right")
        self.assertEqual(text_outside(image, FIELD[0], FIELD[1]), 0)
        window.key("Return")
        program.wait_for_log("Squad edition of %s with 0 heroes" % LONG_SQUAD, 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        screens.wait_for_picture(display, "long-squad-edition-" + tag,
                                 lambda im: squad_edition_shown(im) and create_slot_shown(im), 5)

        mark = len(program.log())
        window.click(MIDDLE, 320)
        self.wait_state(program, "InputText", mark)
        display.type_text(LONG_HERO)
        window.key("Return")
        program.wait_for_log("Hero edition of %s" % LONG_HERO, 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # The hero card's gold frame at the right; the name stops at the cost badge.
        screens.wait_for_picture(display, "long-hero-edition-" + tag,
                                 lambda im: im.count_near(GOLD, (975, 390, 1140, 630)) > 500, 5)

        mark = len(program.log())
        window.click(*OK_BUTTON)
        program.wait_for_log("Squad edition of %s with 1 heroes" % LONG_SQUAD, 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # The card's red remove button at its foot, the name bar above it.
        screens.wait_for_picture(display, "long-hero-card-" + tag,
                                 lambda im: squad_edition_shown(im) and
                                 im.count_near(harness.srgb8(0.72, 0.16, 0.16), (470, 430, 630, 470)) > 1000, 5)

        mark = len(program.log())
        window.click(*BACK)
        program.wait_for_log("Squads screen with 2 squads", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # The second row's card spans x 431 to 881 right of its select button; its name stays inside.
        top = row_top(1, 2)
        image, _ = screens.wait_for_picture(
            display, "long-squad-row-" + tag,
            lambda im: im.count_near(screens.BUTTON, (MIDDLE - 248, top + 52, MIDDLE - 222, top + 78)) > 300 and
            screens.text_box(im, (MIDDLE - 209, top + 25, MIDDLE + 241, top + 60)) is not None, 5)
        self.assertEqual(text_outside(image, MIDDLE - 209, MIDDLE + 241, top + 25, top + 60), 0)
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_long_names_stay_in_their_fields(self):
        self.long_names_stay_in_their_fields("English")

    def test_long_names_stay_in_their_fields_in_french(self):
        self.long_names_stay_in_their_fields("French")

    def test_in_french(self):
        french = harness.UserData(squads=[harness.DUO],
                                  settings={"music_volume": 1.0, "effects_volume": 1.0, "language": "French"})
        display, server, program, window = self.start(french)
        self.open_squads(display, program, window, 1)
        screens.wait_for_picture(display, "squads-french",
                                 lambda im: im.count_near(GOLD, (MIDDLE - 200, 5, MIDDLE + 200, 61)) > 100, 5)
        mark = len(program.log())
        window.click(MIDDLE, row_top(0, 1) + 65)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        display.mouse_move(SCREEN[0] - 1, 30)
        # Two cards, then the create slot with its French label.
        screens.wait_for_picture(display, "squad-edition-french",
                                 lambda im: im.count_near(screens.BUTTON, (760, 200, 880, 440)) > 8000, 5)
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
