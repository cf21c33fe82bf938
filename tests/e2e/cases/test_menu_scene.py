"""The 3D stage behind the menus: in Home four heroes stand lit on their
glowing rings, with the backdrop's orbs but not its gradient; after the play
button leads to match making, a new cast stands on that screen's slots in its
red light. (The leaving itself is followed frame by frame in the headless
tests.)"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import frames  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
# Where the four Home slots stand on a 1280 x 720 window, give or take the sway:
# (x range, y range) of each hero's body.
HOME_HEROES = [(90, 240, 250, 470), (320, 450, 240, 430), (830, 960, 240, 430), (1040, 1190, 250, 470)]
# The front edge of each slot's ring on the screen.
HOME_RINGS = [(131, 510), (372, 461), (1149, 510), (908, 461)]
MATCH_MAKING_RINGS = [(298, 491), (982, 491), (205, 445), (1075, 445)]
PLAY_BUTTON = (640, 257)
# The match-making slots: a front pair near the middle, a back pair further out.
MATCH_MAKING_HEROES = [(190, 280, 300, 440), (290, 370, 320, 460), (910, 1000, 320, 460), (1010, 1100, 300, 440)]
# The first cast needs about 2 s to spawn, be shown and grow in; the leaving cast walks for 2.2 s and the
# new one grows for 1.2 s. A loaded machine draws fewer frames, so the test waits for the picture, up to:
SETTLE_LIMIT_S = 15.0


def luma(colour):
    r, g, b = colour[:3]
    return (2 * r + 7 * g + b) / 10


def lit_samples(image, box):
    x0, x1, y0, y1 = box
    return sum(1 for y in range(y0, y1, 4) for x in range(x0, x1, 4) if luma(image.pixel(x, y)) > 45)


def orange_glow(c):
    """Home's accent light and glow: (0.6, 0.4, 0.25)."""
    return c[0] > 90 and c[0] > c[1] + 20 and c[1] > c[2] + 10


def red_glow(c):
    """Match making's: (0.55, 0.28, 0.28)."""
    return c[0] > 90 and c[0] > c[1] + 30 and abs(c[1] - c[2]) <= 12


def glow_samples(image, centre, kind):
    """Pixels of the accent colour around a ring's front edge, give or take the sway."""
    cx, cy = centre
    return sum(1 for y in range(cy - 16, cy + 17) for x in range(cx - 30, cx + 31) if kind(image.pixel(x, y)))


def cast_shown(image, heroes, rings, glow, least_lit):
    return (all(lit_samples(image, box) > least_lit for box in heroes) and
            all(glow_samples(image, ring, glow) > 15 for ring in rings))


def wait_for_cast(display, name, heroes, rings, glow, least_lit):
    """The last screenshot, taken once the cast stands on its slots or the limit has passed."""
    deadline = frames.Deadline(SETTLE_LIMIT_S)
    while True:
        image = harness.read_png(display.screenshot(name))
        if cast_shown(image, heroes, rings, glow, least_lit) or deadline.passed():
            return image
        time.sleep(0.5)


class MenuSceneTest(harness.E2ETestCase):
    def test_home_stands_on_the_stage_and_a_new_cast_comes_with_the_next_screen(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        # The server never pairs: match making waits on its screen.
        server = self.start_server({"steps": [{"expect": "FindOpponent"}]})
        program = self.start_program(["--port", server.port], display=display)
        display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Entered state Home", 30)

        home = wait_for_cast(display, "menu-scene-home", HOME_HEROES, HOME_RINGS, orange_glow, 40)
        # Seen at all, the heroes prove the backdrop's opaque gradient stands aside.
        for box in HOME_HEROES:
            self.assertGreater(lit_samples(home, box), 40, "no lit hero in %s" % (box,))
        for ring in HOME_RINGS:
            self.assertGreater(glow_samples(home, ring, orange_glow), 15, "no glowing ring at %s" % (ring,))

        # The home screen's play button, with the returning player's squad: match making.
        window = display.wait_for_window(TITLE, 5, program)
        window.click(*PLAY_BUTTON)
        server.wait_for_request("FindOpponent", 10)
        program.wait_for_log("Entered state MatchMaking", 10)
        matching = wait_for_cast(display, "menu-scene-match-making", MATCH_MAKING_HEROES, MATCH_MAKING_RINGS,
                                 red_glow, 20)
        casts = [m for m in program.messages("velmorin::menu_scene") if m.startswith("New cast: ")]
        self.assertEqual(len(casts), 2, casts)
        # The old cast has walked off; the new one stands on the match-making slots.
        for box in MATCH_MAKING_HEROES:
            self.assertGreater(lit_samples(matching, box), 20, "no lit hero in %s" % (box,))
        for ring in MATCH_MAKING_RINGS:
            self.assertGreater(glow_samples(matching, ring, red_glow), 15, "no red ring at %s" % (ring,))


if __name__ == "__main__":
    sys.exit(harness.run())
