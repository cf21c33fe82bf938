"""The home screen as a returning player finds it: the title over four
centred buttons with their labels and the squad count, the tutorial button in
the corner, hover colours, Quit ending the program; and the notice a squad
without heroes gets instead of a match."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)


def four_buttons(image):
    buttons = screens.home_buttons(image)
    return buttons if len(buttons) == 4 else None


def reddish_pixels(image, top, bottom):
    """Red-dominated pixels on every fifth row between the two."""
    return sum(1 for y in range(top, bottom, 5) for x in range(image.width)
               if (lambda p: p[0] > p[1] + 40 and p[0] > p[2] + 40)(image.pixel(x, y)))


class HomeTest(harness.E2ETestCase):
    def start_home(self, user_data=harness.RETURNING_PLAYER, steps=()):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": list(steps)})
        program = self.start_program(["--port", server.port], display=display, user_data=user_data)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)  # over nothing
        return display, server, program, window

    def test_buttons_labels_hover_and_quit(self):
        display, server, program, window = self.start_home()
        image, buttons = screens.wait_for_settled_picture(display, "home", four_buttons, 15)
        middle = SCREEN[0] // 2

        # Four stacked buttons of the same size, 20 px apart, centred.
        for top, bottom in buttons:
            self.assertAlmostEqual(bottom - top, 97, delta=3)
            (left, right), = image.row_runs(top + 24, screens.BUTTON, min_length=200)  # under the badge, over the label
            self.assertAlmostEqual((left + right) / 2.0, middle, delta=2)
            self.assertAlmostEqual(right - left, 247, delta=3)
        for (_, above), (below, _) in zip(buttons, buttons[1:]):
            self.assertAlmostEqual(below - above, 23, delta=3)

        # Each label centred in its button; the longest first, "Quit" the shortest.
        labels = []
        for top, bottom in buttons:
            box = screens.text_box(image, (middle - 120, top + 20, middle + 120, bottom - 3))  # the badge above
            self.assertIsNotNone(box)
            x, y = screens.centre(box)
            self.assertAlmostEqual(x, middle, delta=3)
            self.assertAlmostEqual(y, (top + bottom) / 2.0, delta=4)
            labels.append(box[2] - box[0])
        play, squads, settings, quit_width = labels
        self.assertGreater(play, settings)
        self.assertGreater(settings, squads)
        self.assertGreater(squads, quit_width)

        # The title above them, centred and large.
        title = screens.text_box(image, (0, 0, SCREEN[0], buttons[0][0] - 20))
        self.assertIsNotNone(title)
        self.assertAlmostEqual(screens.centre(title)[0], middle, delta=4)
        self.assertGreater(title[3] - title[1], 50)
        self.assertGreater(title[2] - title[0], 300)

        # The squad count on the squads button's top-right corner.
        squads_top = buttons[1][0]
        self.assertGreater(image.count_near(screens.BADGE, (middle + 105, squads_top - 16, middle + 145, squads_top + 16)),
                           150)
        # The tutorial button in the bottom-left corner, with its label.
        corner = (16, SCREEN[1] - 60, 140, SCREEN[1] - 16)
        self.assertGreater(image.count_near(screens.BUTTON, corner), 1000)
        self.assertIsNotNone(screens.text_box(image, corner))

        # Hovering colours a button; leaving it restores the rest colour.
        edge_x = middle - 115
        play_mid = (buttons[0][0] + buttons[0][1]) // 2
        display.mouse_move(middle, play_mid)
        screens.wait_for_picture(display, "home-hovered",
                                 lambda im: harness.near(im.pixel(edge_x, play_mid), screens.BUTTON_HOVERED), 5)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        screens.wait_for_picture(display, "home-rest",
                                 lambda im: harness.near(im.pixel(edge_x, play_mid), screens.BUTTON), 5)
        display.screenshot("home")

        self.assertEqual(screens.late_pipelines(program), [])
        quit_mid = (buttons[3][0] + buttons[3][1]) // 2
        window.click(middle, quit_mid)
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(server.requests(), [])

    def test_a_squad_without_heroes_gets_a_notice(self):
        nobody = harness.UserData(squads=[harness.EMPTY_SQUAD])
        display, server, program, window = self.start_home(user_data=nobody)
        _, buttons = screens.wait_for_picture(display, "home-nobody", four_buttons, 15)
        window.click(SCREEN[0] // 2, (buttons[0][0] + buttons[0][1]) // 2)
        # The notice rises near the bottom, red framed; it fades within 3 s, so any red will do.
        screens.wait_for_picture(display, "home-toast", lambda im: reddish_pixels(im, SCREEN[1] * 3 // 4, SCREEN[1]) > 200,
                                 10)
        self.assertTrue(program.running)
        self.assertNotIn("Searching for an opponent", " ".join(program.messages()))
        self.assertEqual(server.requests(), [])
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
