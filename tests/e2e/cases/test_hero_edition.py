"""The hero editor as a player uses it: from a saved squad through squad
edition to one of its heroes, and what the screen shows there, in English
and in French."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402
from harness.hero_screens import (ABILITY_ROW, GREEN, OK_BUTTON, SCREEN, HeroEditionSteps,  # noqa: E402
                                  button_spans)

GOLD = harness.srgb8(0.72, 0.6, 0.32)
# The menu header's title, centred at the top of the window.
HEADER = (300, 10, 980, 52)


class HeroEditionTest(HeroEditionSteps, harness.E2ETestCase):
    # From home through two screens on the software device.
    time_limit_s = 120

    def test_reach_a_hero_of_a_saved_squad(self):
        display, server, program, window = self.start()
        self.reach_hero(display, program, window)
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
        window.click(*OK_BUTTON)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_in_french(self):
        french = harness.UserData(squads=[harness.DUO],
                                  settings={"music_volume": 1.0, "effects_volume": 1.0, "language": "French"})
        display, server, program, window = self.start(french)
        image = self.reach_hero(display, program, window)
        # "COMPÉTENCES" and "ÉQUIPEMENTS": wider than the English titles (77 and 112 px), accents above them.
        abilities = screens.text_box(image, (40, 222, 400, 254))
        equipments = screens.text_box(image, (40, 400, 400, 434))
        self.assertGreater(abilities[2] - abilities[0], 115)
        self.assertGreater(equipments[2] - equipments[0], 118)
        self.assertLess(abilities[1], 230)
        # The header reads "Héros Bowman": the class name standing for an empty name stays English.
        header = screens.text_box(image, (520, 15, 760, 48))
        self.assertGreater(header[2] - header[0], 140)

        # Over an ability not chosen, the gold-framed tooltip opens beside the pointer.
        spans = button_spans(image, ABILITY_ROW)
        x, y = (spans[0][0] + spans[0][1]) // 2, ABILITY_ROW + 13
        display.mouse_move(x, y)
        box = (x + 5, y + 10, x + 300, y + 120)
        self.assertLess(image.count_near(GOLD, box, tolerance=12), 100)
        screens.wait_for_settled_picture(
            display, "hero-edition-tooltip-french", lambda im: im.count_near(GOLD, box, tolerance=12) > 500, 10)
        self.assertEqual(screens.late_pipelines(program), [])
        display.mouse_move(SCREEN[0] - 1, 30)
        mark = len(program.log())
        window.click(*OK_BUTTON)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_names_stay_as_typed_in_french(self):
        # Both names end in a word the interface translates ("Power", "Health").
        squad = dict(harness.DUO, name="Raw Power",
                     squad=[dict(harness.DUO["squad"][0], name="Full Health"), harness.DUO["squad"][1]])
        french = harness.UserData(squads=[squad],
                                  settings={"music_volume": 1.0, "effects_volume": 1.0, "language": "French"})
        display, server, program, window = self.start(french)
        image = self.reach_hero(display, program, window, "Full Health with 2 abilities and 2 equipments",
                                squad="Raw Power")
        # "Équipe Raw Power": the accent rises above the capitals, and the title is narrower than a
        # translated name would make it ("Squad Raw Puissance" is 206 px wide, its top at y 22).
        left, top, right, _ = screens.text_box(self.squad_edition_picture, HEADER)
        self.assertLess(top, 21)
        self.assertLess(right - left, 195)
        # "Héros Full Health" (165 px), where a translated name read "Hero Full Vie" (122 px).
        left, _, right, _ = screens.text_box(image, HEADER)
        self.assertGreater(right - left, 150)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

if __name__ == "__main__":
    sys.exit(harness.run())
