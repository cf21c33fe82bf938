"""The settings panel over the home screen: volumes set by clicks on the
segments and the minus button, each change on disk at once; a click on the
box between its controls does nothing, one on the dark backdrop closes it;
and the language button turns the home screen French."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
# On no control. Only moved to before the panel opens: a click and a move
# read in one frame would press where the pointer ended.
AWAY = (SCREEN[0] - 1, SCREEN[1] // 2)


def four_buttons(image):
    buttons = screens.home_buttons(image)
    return buttons if len(buttons) == 4 else None


def volume_bars(image):
    """For each volume row from the top: its middle row and the (left, right)
    of its ten segments, lit or not."""
    # Down the first segments (the bars start 71 px into the 460 px box), then along each bar.
    x = image.width // 2 - 145
    bands = sorted(image.column_runs(x, screens.SEGMENT_LIT, min_length=20) +
                   image.column_runs(x, screens.SEGMENT_UNLIT, min_length=20))
    # Between the minus and plus buttons, whose hover colour is the unlit one.
    left, right = image.width // 2 - 165, image.width // 2 + 165
    bars = []
    for top, bottom in bands:
        y = (top + bottom) // 2
        lit = image.row_runs(y, screens.SEGMENT_LIT, min_length=8, left=left, right=right)
        unlit = image.row_runs(y, screens.SEGMENT_UNLIT, min_length=8, left=left, right=right)
        if len(lit) + len(unlit) == 10:
            bars.append((y, sorted(lit + unlit), len(lit)))
    return bars if len(bars) == 2 else None


def lit_counts(image):
    bars = volume_bars(image)
    return [lit for _, _, lit in bars] if bars else None


def label_width(image, button):
    top, bottom = button
    box = screens.text_box(image, (SCREEN[0] // 2 - 120, top + 20, SCREEN[0] // 2 + 120, bottom - 3))
    return box[2] - box[0]


class SettingsPanelTest(harness.E2ETestCase):
    def saved_settings(self):
        path = os.path.join(self.user_data_dir, "Settings")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as saved:
            try:
                return json.load(saved)
            except ValueError:
                return None  # caught while being replaced

    def wait_for_saved(self, check):
        found = harness.poll_until(lambda: (lambda s: s if s and check(s) else None)(self.saved_settings()), 5)
        self.assertIsNotNone(found, "the settings file holds %r" % self.saved_settings())
        return found

    def test_volumes_language_and_closing(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})
        program = self.start_program(["--port", server.port], display=display)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(*AWAY)
        home, buttons = screens.wait_for_settled_picture(display, "home-english", four_buttons, 15)
        english_widths = [label_width(home, button) for button in buttons]

        settings_button = buttons[2]
        window.click(SCREEN[0] // 2, (settings_button[0] + settings_button[1]) // 2)
        image, bars = screens.wait_for_settled_picture(display, "settings-panel", volume_bars, 10)
        self.assertEqual(lit_counts(image), [10, 10])  # full volumes at first start
        self.assertIsNone(four_buttons(image), "the backdrop darkens the home screen")
        (music_y, music, _), (effects_y, effects, _) = bars
        self.assertGreater(effects_y, music_y)
        widths = [right - left for left, right in music]
        self.assertLessEqual(max(widths) - min(widths), 1)  # ten equal segments

        # The third segment: 30 %, shown and saved.
        window.click((music[2][0] + music[2][1]) // 2, music_y)
        screens.wait_for_picture(display, "settings-music-30", lambda im: lit_counts(im) == [3, 10], 5)
        self.wait_for_saved(lambda s: abs(s["music_volume"] - 0.3) < 1e-6 and s["effects_volume"] == 1.0)

        # Minus, left of the effects bar: 90 %.
        window.click(effects[0][0] - 10 - 17, effects_y)
        screens.wait_for_picture(display, "settings-effects-90", lambda im: lit_counts(im) == [3, 9], 5)
        self.wait_for_saved(lambda s: abs(s["effects_volume"] - 0.9) < 1e-6)

        # The box itself takes clicks without acting: between the rows, left of the controls.
        window.click(effects[0][0] - 60, (music_y + effects_y) // 2)
        self.assertEqual(lit_counts(harness.read_png(display.screenshot("settings-box-click"))), [3, 9])

        # Under the effects row: the language button (35 px tall), then Close (40 px).
        panel = harness.read_png(display.screenshot("settings-before-language"))
        below = [run for run in panel.column_runs(SCREEN[0] // 2 - 100, screens.BUTTON, min_length=30)
                 if run[0] > effects_y]
        self.assertEqual(len(below), 2, below)
        (language_top, language_bottom), (close_top, close_bottom) = below
        self.assertAlmostEqual(language_bottom - language_top, 32, delta=3)
        self.assertAlmostEqual(close_bottom - close_top, 37, delta=3)
        window.click(SCREEN[0] // 2, (language_top + language_bottom) // 2)
        self.wait_for_saved(lambda s: s["language"] == "French")
        display.screenshot("settings-panel-french")

        # The dark area closes the panel; the home screen is French.
        window.click(40, 40)
        french, buttons = screens.wait_for_settled_picture(display, "home-french", four_buttons, 5)
        french_widths = [label_width(french, button) for button in buttons]
        # "Paramètres" and "Quitter" are longer than "Settings" and "Quit".
        self.assertGreater(french_widths[2], english_widths[2] * 1.15)
        self.assertGreater(french_widths[3], english_widths[3] * 1.5)
        self.assertEqual(self.wait_for_saved(lambda s: True),
                         {"music_volume": 0.3, "effects_volume": 0.9, "language": "French"})
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
