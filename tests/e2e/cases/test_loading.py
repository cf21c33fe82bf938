"""From start to Home through the loading screen: the product name over the
gold-framed bar while the assets load, then Home, with no render pipeline
built after the warm-up.

The screens reached after Home are visited by `VISITS`: each later screen adds
a step there, so that every pipeline the program needs is checked to be
built while loading."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import frames, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
GOLD = (184, 153, 82)           # the bar's frame and fill
TITLE_TEXT = (230, 232, 235)    # the product name
BAR_INSIDE = (11, 13, 17)       # the bar not yet filled
TITLE_PIXELS = 400              # of the title's colour: "Velmorin" at 44 px has about 1,500


def TITLE_BOX(cx, cy):
    return (cx - 150, cy - 50, cx + 150, cy + 15)

LATE_PIPELINE = "Pipeline built after loading: "
LATE_COUNT = "Pipelines built after loading: "
# After Home is reached, how long the screen is left to draw what it draws.
SETTLE_S = 1.5


def near(colour, wanted, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def count_pixels(image, wanted, box, tolerance=12):
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if near(image.pixel(x, y)[:3], wanted, tolerance))


def visit_home(test, display, program):
    frames.settle(SETTLE_S)


# Each visit takes the program from where the previous one left it.
VISITS = [visit_home]


class LoadingTest(harness.E2ETestCase):
    def test_loading_screen_leads_to_home_with_every_pipeline_built(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})
        # The program keeps the loading screen while this file exists: a fast machine shows it for a moment.
        hold = os.path.join(self.out, "loading-hold")
        open(hold, "w").close()
        program = self.start_program(["--port", server.port], display=display, path=self.held_program_path,
                                     env={"VELMORIN_TEST_LOADING_HOLD": hold})
        display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Entered state Loading", 20)

        image = self.shoot_loading_screen(display, program)
        os.remove(hold)
        cx, cy = SCREEN[0] // 2, SCREEN[1] // 2
        # The title and the bar stand as one column in the middle: the bar's
        # 360 x 10 px frame lies 30 px below the centre, the title above it.
        frame = count_pixels(image, GOLD, (cx - 185, cy + 20, cx + 185, cy + 50))
        self.assertGreater(frame, 2 * 340 + 2 * 6, "no gold bar frame under the centre")
        self.assertEqual(count_pixels(image, GOLD, (0, 0, SCREEN[0], cy + 20)), 0, "gold where the title stands")
        # Inside the frame: the fill, then the dark rest of the bar (one column
        # may blend the two where the fill ends).
        inside = (cx - 170, cy + 33, cx + 170, cy + 37)
        self.assertGreaterEqual(
            count_pixels(image, GOLD, inside) + count_pixels(image, BAR_INSIDE, inside, tolerance=3), 339 * 4,
            "the bar's inside is neither its fill nor its background")
        title = count_pixels(image, TITLE_TEXT, TITLE_BOX(cx, cy), tolerance=20)
        self.assertGreater(title, TITLE_PIXELS, "no product name above the bar")
        self.assertEqual(count_pixels(image, TITLE_TEXT, (0, cy + 20, SCREEN[0], SCREEN[1]), tolerance=20), 0)

        program.wait_for_log("Entered state Home", 20)
        program.wait_for_log(LATE_COUNT, 5)
        for visit in VISITS:
            visit(self, display, program)
        display.screenshot("home")
        late = [m for m in program.messages("velmorin::game_state::loading") if m.startswith(LATE_PIPELINE)]
        self.assertEqual(late, [], "pipelines built after loading")
        counts = [m for m in program.messages("velmorin::game_state::loading") if m.startswith(LATE_COUNT)]
        self.assertEqual(counts[-1], LATE_COUNT + "0")
        self.assertNotIn("NotLoaded", program.messages())

    def shoot_loading_screen(self, display, program):
        """The picture of the loading screen once its title shows (the font has landed); the program
        holds the screen, so Home is never entered before it."""
        cx, cy = SCREEN[0] // 2, SCREEN[1] // 2
        try:
            image, _ = screens.wait_for_picture(
                display, "loading",
                lambda im: count_pixels(im, TITLE_TEXT, TITLE_BOX(cx, cy), tolerance=20) > TITLE_PIXELS, 20)
        except harness.HarnessError:
            self.fail("the loading screen's title never showed")
        self.assertNotIn("Entered state Home", program.messages("velmorin::game_state"))
        return image


if __name__ == "__main__":
    sys.exit(harness.run())
