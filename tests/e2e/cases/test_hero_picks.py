"""A hero remade by clicks: a new class empties its abilities, two abilities
are picked, and the hero comes back the same when the screen is opened again
and after the program is restarted."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import screens  # noqa: E402
from harness.hero_screens import (ABILITY_ROW, CLASS_ROW, OK_BUTTON, SCREEN, HeroEditionSteps,  # noqa: E402
                                  button_spans, chosen)

WARRIOR = "Warrior with 2 abilities and 2 equipments"
# The class picker shows every class in the model's order: the Warrior comes first.
WARRIOR_BUTTON = 0
HEADER = (520, 15, 760, 48)


def first_hero(data):
    return data["squads"][0]["squad"][0]


def changed_pixels(before, after, box):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right) if before.pixel(x, y) != after.pixel(x, y))


class HeroPicksTest(HeroEditionSteps, harness.E2ETestCase):
    # Two programs, one after the other, each from home to the hero.
    time_limit_s = 240

    def test_pick_a_class_and_two_abilities_and_find_them_again(self):
        display, server, program, window = self.start()
        bowman = self.reach_hero(display, program, window)
        classes = button_spans(bowman, CLASS_ROW)
        self.assertEqual(len(classes), 13, "every class but the chosen one is idle")
        window.click((classes[WARRIOR_BUTTON][0] + classes[WARRIOR_BUTTON][1]) // 2, CLASS_ROW + 25)
        data = self.saved_when(lambda data: first_hero(data)["class"] == "Warrior")
        self.assertEqual(first_hero(data)["abilities"], [])
        self.assertEqual(first_hero(data)["equipments"], ["LongBow", "MagicHat"])
        display.mouse_move(SCREEN[0] - 1, 30)

        # The Warrior's own abilities, none chosen: ten idle buttons on the first row.
        def warrior_shown(image):
            spans = button_spans(image, ABILITY_ROW)
            return len(spans) == 10 and chosen(image, classes[WARRIOR_BUTTON], CLASS_ROW) and spans

        warrior, abilities = screens.wait_for_settled_picture(display, "warrior", warrior_shown, 10)
        # The unnamed hero's title names its new class.
        self.assertGreater(changed_pixels(bowman, warrior, HEADER), 100)

        # One after the other, as a player sees each taken: a press rebuilds the list.
        for count, span in enumerate(abilities[:2], 1):
            window.click((span[0] + span[1]) // 2, ABILITY_ROW + 13)
            self.saved_when(lambda data: len(first_hero(data)["abilities"]) == count)
            display.mouse_move(SCREEN[0] - 1, 30)
            screens.wait_for_settled_picture(display, "warrior-ability-%d" % count,
                                             lambda im: chosen(im, span, ABILITY_ROW), 10)
        self.assertEqual(first_hero(self.saved_when(lambda data: True))["abilities"], ["GoodHit", "CelestialHit"])

        def picked(image):
            return all(chosen(image, span, ABILITY_ROW) for span in abilities[:2])

        # The screen built again from the squad edition shows the same hero.
        mark = len(program.log())
        window.click(*OK_BUTTON)
        again = self.enter_hero(display, program, window, WARRIOR, mark)
        self.assertTrue(picked(again))
        self.assertEqual(screens.late_pipelines(program), [])
        mark = len(program.log())
        window.click(*OK_BUTTON)
        program.wait_for_log("Squad edition of Duo with 2 heroes", 10, start=mark)
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

        # And the program started again on the files it left.
        program, window = self.launch(display, server, None, name="restarted")
        restarted = self.reach_hero(display, program, window, WARRIOR)
        self.assertTrue(picked(restarted))
        self.assertTrue(chosen(restarted, classes[WARRIOR_BUTTON], CLASS_ROW))
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
