"""A spell in a match, as a player sees it: the server confirms an ability
cast across the board; its particles fly along the path between the caster
and the target before the impact, the damage rises over the target only
after the impact, and once the spell has ended the path looks as before."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402
from harness.processes import HarnessError  # noqa: E402

WINDOW = "Velmorin !"
SCREEN = (1280, 720)
CASTER = (3, 12)   # shows right of the middle
TARGET = (12, 3)   # shows left of the middle: the spell crosses the screen
SPELL = "AcidBaseReaction"  # a green flight with a long linger
DAMAGE = 12


def box_around(points, margin):
    xs = [int(x) for x, _ in points]
    ys = [int(y) for _, y in points]
    return min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin


def _on(cell, height):
    return battle.on_screen(cell[0], cell[1], height=height, screen=SCREEN)


# The flight between the two heroes (clear of their bodies), from the board up
# to the top of the arc.
_A = tuple(c + (t - c) * 0.15 for c, t in zip(CASTER, TARGET))
_B = tuple(c + (t - c) * 0.85 for c, t in zip(CASTER, TARGET))
PATH = box_around([_on(_A, 0.0), _on(_B, 0.0), _on(_A, 1.8), _on(_B, 1.8)], 6)
# Above the target's health bar, where its floating texts rise.
_TOP = _on(TARGET, 2.3)
ABOVE_TARGET = (int(_TOP[0]) - 45, int(_TOP[1]) - 90, int(_TOP[0]) + 45, int(_TOP[1]))


def differing(before, after, box, tolerance=40):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if any(abs(a - b) > tolerance for a, b in zip(before.pixel(x, y)[:3], after.pixel(x, y)[:3])))


def damage_red(before, after, box):
    """Pixels that turned the damage text's red."""
    left, top, right, bottom = box
    count = 0
    for y in range(top, bottom):
        for x in range(left, right):
            r, g, b = after.pixel(x, y)[:3]
            if r > 170 and r - max(g, b) > 100 and any(abs(a - c) > 40 for a, c in zip(before.pixel(x, y)[:3], (r, g, b))):
                count += 1
    return count


def ability(caster_id, name, cell, changes=()):
    return {"Ability": [caster_id, name, {"i": cell[0], "j": cell[1]}, list(changes), []]}


def damage(character_id, amount):
    return {"NewAbilityEffectReceived": [character_id, {"Damage": amount}]}


class SpellsTest(harness.E2ETestCase):
    time_limit_s = 170

    def settled_board(self, display, name):
        """A screenshot once the path and the space above the target stop
        changing (the heroes have landed, the turn banner has gone)."""
        last = {}

        def steady(image):
            previous = last.get("image")
            last["image"] = image
            return previous is not None and differing(previous, image, PATH) < 15 and \
                differing(previous, image, ABOVE_TARGET) < 15

        image, _ = screens.wait_for_picture(display, name, steady, 40)
        return image

    def test_a_cast_flies_lands_shows_its_damage_and_goes(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        scientist = battle.hero("Scientist", "", abilities=[SPELL])
        warrior = battle.hero("Warrior", "")
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(16, 16), battle.spawn(scientist, "m1", CASTER), battle.spawn(warrior, "m2", TARGET)]},
            {"hold": True, "note": "the board before the spell",
             "send": [ability("m1", SPELL, TARGET, [damage("m2", DAMAGE)])]},
        ]}, timeout_s=165)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(WINDOW, 20, program)
        screens.play_from_home(display, window, program, SCREEN)
        # Off the board and the interface: no tile lights up under the pointer.
        display.mouse_move(640, 700)
        program.wait_for_log("Turn banner removed", 30)
        before = self.settled_board(display, "spell-before")

        mark = len(program.log())
        server.release()
        cast = program.wait_for_log("Spell %s cast from (3, 12) to (12, 3)" % SPELL, 20, start=mark)
        self.assertIn("impact at", cast.message)

        # Between the cast and the impact: particles along the path, no damage yet.
        in_flight = []
        shot = 0
        while True:
            seen = len(program.log())
            shot += 1
            image = harness.read_png(display.screenshot("spell-flight-%02d" % shot))
            landed = any("Spell %s reached its target" % SPELL in line.message for line in program.log()[mark:seen])
            if landed:
                break
            in_flight.append(image)
            self.assertEqual(damage_red(before, image, ABOVE_TARGET), 0, "damage shown before the impact")
            if shot > 60:
                raise HarnessError("the spell did not reach its target")
        self.assertGreater(max((differing(before, im, PATH) for im in in_flight), default=0), 60,
                           "no particles on the path before the impact")

        # After the impact: the damage rises over the target.
        program.wait_for_log("Spell %s reached its target" % SPELL, 20, start=mark)
        screens.wait_for_picture(display, "spell-damage", lambda im: damage_red(before, im, ABOVE_TARGET) > 30, 20)

        # Once the spell has ended and its text has faded, the path is as it was.
        program.wait_for_log("Spell %s ended" % SPELL, 30, start=mark)
        screens.wait_for_picture(
            display, "spell-after",
            lambda im: differing(before, im, PATH) < 15 and damage_red(before, im, ABOVE_TARGET) == 0, 20)
        self.interrupt_battle(program, server)


if __name__ == "__main__":
    sys.exit(harness.run())
