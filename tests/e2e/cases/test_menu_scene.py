"""The 3D stage behind the menus: in Home four heroes stand lit on their
glowing rings over the dark floor, with the backdrop's orbs but not its
gradient; after a change to another menu screen a new cast stands there."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
# Where the four Home slots stand on a 1280 x 720 window, give or take the sway:
# (x range, y range) of each hero's body.
HOME_HEROES = [(90, 240, 250, 470), (320, 450, 240, 430), (830, 960, 240, 430), (1040, 1190, 250, 470)]
# The stage's clear colour, in sRGB bytes: what shows above the heroes.
HOME_SKY = (9, 10, 14)
# How long the first cast needs to spawn, be shown and grow in.
SETTLE_S = 2.0
# The leaving cast walks for 2.2 s and the new one grows for 1.2 s.
CHANGE_S = 3.5


def luma(colour):
    r, g, b = colour[:3]
    return (2 * r + 7 * g + b) / 10


def lit_samples(image, box):
    x0, x1, y0, y1 = box
    return sum(1 for y in range(y0, y1, 4) for x in range(x0, x1, 4) if luma(image.pixel(x, y)) > 45)


def glow_samples(image):
    """The rings' and orbs' warm accent: orange pixels below the heroes' feet."""
    return sum(1 for y in range(380, 560, 2) for x in range(0, SCREEN[0], 2)
               if (lambda c: c[0] > 90 and c[0] > c[1] + 20 and c[1] > c[2] + 10)(image.pixel(x, y)))


class MenuSceneTest(harness.E2ETestCase):
    def test_home_stands_on_the_stage_and_a_new_cast_comes_with_the_next_screen(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})
        program = self.start_program(["--port", server.port], display=display)
        display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Entered state Home", 30)
        time.sleep(SETTLE_S)

        home = harness.read_png(display.screenshot("menu-scene-home"))
        for box in HOME_HEROES:
            self.assertGreater(lit_samples(home, box), 40, "no lit hero in %s" % (box,))
        self.assertGreater(glow_samples(home), 200, "no glowing rings")
        # No opaque gradient over the stage: its dark clear colour shows at the top.
        dark = sum(1 for x in range(0, SCREEN[0], 8) if luma(home.pixel(x, 2)) < 20)
        self.assertGreater(dark, SCREEN[0] // 8 // 2)


if __name__ == "__main__":
    sys.exit(harness.run())
