"""The guided tour as a new player meets it: the welcome panel in the top-right
corner of the home screen, Next moving it on, Skip ending it for good, and the
same panel in French.

One program run per step of the story, all on one user data folder: a run
that only pressed Next starts the tour again; a run after Skip shows none."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
BORDER = (184, 153, 82)          # the panel's gold frame
TITLE_GOLD = (242, 204, 120)     # the panel's title
BUTTON = (33, 36, 41)            # a panel button at rest
BUTTON_HOVERED = (51, 56, 64)
# The corner the panel stands in, with room around it.
CORNER = (820, 0, SCREEN[0], 460)
PANEL_LOG = "Showing the tutorial panel: "
SETTLE_S = 1.0


def near(colour, wanted, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def matching(image, wanted, box, tolerance):
    x0, y0, x1, y1 = box
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if near(image.pixel(x, y)[:3], wanted, tolerance)]


def frame_lines(points, least=60):
    """The points that lie on long rows or columns of their colour: the frame's edges, not the glints of the
    stage behind the panel."""
    rows, columns = {}, {}
    for x, y in points:
        rows[y] = rows.get(y, 0) + 1
        columns[x] = columns.get(x, 0) + 1
    return [(x, y) for x, y in points if rows[y] >= least or columns[x] >= least]


def extent(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


class Panel:
    """The panel as the screenshot shows it: its frame, its title's width and
    its buttons, left to right."""

    def __init__(self, image):
        frame = frame_lines(matching(image, BORDER, CORNER, 10))
        self.present = len(frame) > 1000
        if not self.present:
            return
        self.box = extent(frame)
        x0, y0, x1, y1 = self.box
        inside = (x0 + 4, y0 + 4, x1 - 4, y1 - 4)
        title = matching(image, TITLE_GOLD, (inside[0], inside[1], inside[2], inside[1] + 50), 40)
        self.title_width = extent(title)[2] - extent(title)[0] if title else 0
        fill = matching(image, BUTTON, inside, 3) + matching(image, BUTTON_HOVERED, inside, 3)
        middle = (x0 + x1) // 2
        self.buttons = [extent(side) for side in ([p for p in fill if p[0] < middle], [p for p in fill if p[0] >= middle])
                        if len(side) > 200]

    def centre(self, index):
        x0, y0, x1, y1 = self.buttons[index]
        return (x0 + x1) // 2, (y0 + y1) // 2


class TutorialTest(harness.E2ETestCase):
    # Four starts of the program, each through the loading screen.
    time_limit_s = 110

    def launch(self, display, server, name):
        program = self.start_program(["--port", server.port], display=display, name=name, user_data=None)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Entered state Home", 30)
        return program, window

    def settled_panel(self, display, name, timeout_s=20):
        """The panel once two screenshots in a row agree (the buttons grow in)."""
        deadline = time.monotonic() + timeout_s
        previous = None
        while time.monotonic() < deadline:
            path = display.screenshot(name)
            panel = Panel(harness.read_png(path))
            if panel.present and len(panel.buttons) > 0:
                shape = (panel.box, panel.title_width, panel.buttons)
                if shape == previous:
                    return panel
                previous = shape
            time.sleep(0.3)
        self.fail("no settled tutorial panel in %s" % name)

    def gone_panel(self, display, name, timeout_s=5):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if not Panel(harness.read_png(display.screenshot(name))).present:
                return
            time.sleep(0.2)
        self.fail("the tutorial panel is still shown in %s" % name)

    def tutorial_file(self):
        path = os.path.join(self.out, "config", "velmorin", "Tutorial")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def quit(self, program, window):
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_a_new_player_is_shown_the_tour_until_skipping_it(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []}, timeout_s=100)

        # A new player: no user data at all.
        program, window = self.launch(display, server, "program")
        program.wait_for_log(PANEL_LOG + "Welcome to Velmorin", 10)
        welcome = self.settled_panel(display, "tutorial-welcome")
        x0, y0, x1, _ = welcome.box
        self.assertLessEqual(abs(x1 - (SCREEN[0] - 20)), 2, "the panel's right side is not 20 px from the edge")
        self.assertLessEqual(abs(y0 - 20), 2, "the panel's top is not 20 px from the top")
        self.assertLessEqual(abs((x1 - x0) - 390), 3, "the panel is not 390 px wide")
        self.assertEqual(len(welcome.buttons), 2, "the welcome panel shows Skip and Next")
        self.assertGreater(welcome.title_width, 120)

        window.click(*welcome.centre(1))  # Next
        program.wait_for_log(PANEL_LOG + "How to play", 5)
        how_to_play = self.settled_panel(display, "tutorial-how-to-play")
        self.assertLess(how_to_play.title_width, welcome.title_width - 40, "the title did not change")
        self.assertEqual(len(how_to_play.buttons), 2)
        self.quit(program, window)
        self.assertIsNone(self.tutorial_file(), "Next wrote the tour's file")

        # Without Skip the next start shows the tour from its welcome again.
        program, window = self.launch(display, server, "program-again")
        program.wait_for_log(PANEL_LOG + "Welcome to Velmorin", 10)
        again = self.settled_panel(display, "tutorial-welcome-again")
        self.assertLessEqual(abs(again.title_width - welcome.title_width), 2)

        window.click(*again.centre(0))  # Skip
        self.gone_panel(display, "tutorial-skipped")
        deadline = time.monotonic() + 5
        while self.tutorial_file() != b"done" and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.tutorial_file(), b"done")
        self.quit(program, window)

        # After Skip: no panel, not even for a frame.
        program, window = self.launch(display, server, "program-after-skip")
        program.wait_for_log("Tutorial at stage 15 in Home", 5)
        time.sleep(SETTLE_S)
        self.assertFalse(Panel(harness.read_png(display.screenshot("tutorial-after-skip"))).present)
        self.assertEqual([m for m in program.messages() if m.startswith(PANEL_LOG)], [])
        self.quit(program, window)

        # The tour again, in French: the same corner, the translated title.
        os.remove(os.path.join(self.out, "config", "velmorin", "Tutorial"))
        with open(os.path.join(self.out, "config", "velmorin", "Settings"), "w") as f:
            json.dump({"music_volume": 1.0, "effects_volume": 1.0, "language": "French"}, f)
        program, window = self.launch(display, server, "program-french")
        program.wait_for_log(PANEL_LOG + "Bienvenue dans Velmorin", 10)
        french = self.settled_panel(display, "tutorial-welcome-french")
        self.assertEqual(french.box[:3], welcome.box[:3])
        # "Bienvenue dans Velmorin" is four letters longer than "Welcome to Velmorin".
        self.assertGreater(french.title_width, welcome.title_width + 25, "the title is not the French one")
        self.quit(program, window)


if __name__ == "__main__":
    sys.exit(harness.run())
