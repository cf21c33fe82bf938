"""Abilities in a match, as a player sees them: our hero selected by a press
on its cell, an ability picked in the ability bar and a press on the enemy
sends the ability; the server's answer raises a red damage text over the
enemy and shortens its health bar; a heal rises in green; our trap stands on
its cells until the enemy walks onto one of them; fog on the enemy's cell
hides it."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
ME, FOE = (6, 5), (6, 9)
TRAP = [(8, 9), (9, 9)]          # one trap group: the foe walks onto the first
WALK = [(7, 9), (8, 9)]
DAMAGE, HEAL = 60, 20


def at(cell, height=0.0):
    x, y = battle.on_screen(*cell, height=height)
    return int(round(x)), int(round(y))


def box_at(cell, half_width, low, high):
    """The screen box over a cell between two heights above it."""
    x, bottom = at(cell, low)
    _, top = at(cell, high)
    return (x - half_width, top, x + half_width, bottom)


def matching(image, box, test):
    left, top, right, bottom = box
    return [(x, y) for y in range(max(0, top), min(SCREEN[1], bottom))
            for x in range(max(0, left), min(SCREEN[0], right)) if test(image.pixel(x, y)[:3])]


def red_text(p):
    r, g, b = p
    return r > 200 and g < 120 and b > 25 and abs(g - b) < 45


def green_text(p):
    r, g, b = p
    return g > 200 and r < 150 and b < 170 and g - max(r, b) > 70


def bar_fill(p):
    r, g, b = p
    return r > 150 and 25 < g < 130 and b < 30


def differing(before, after, box, tolerance=40):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
               if any(abs(a - b) > tolerance for a, b in zip(before.pixel(x, y)[:3], after.pixel(x, y)[:3])))


def bar_width(image, cell):
    """Width of the fill run of the character's 3D health bar, in pixels."""
    points = matching(image, box_at(cell, 40, 1.3, 2.1), bar_fill)
    if not points:
        return 0
    return max(x for x, _ in points) - min(x for x, _ in points) + 1


def ability_button(image):
    """The centre of the ability bar's one ability button (blue while it can be used), or None."""
    points = matching(image, (0, SCREEN[1] - 140, SCREEN[0] // 2, SCREEN[1]), lambda p: near(p, ABILITY_BLUE, 6))
    if len(points) < 300:
        return None
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def near(p, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, colour))


ABILITY_BLUE = (73, 97, 129)


def watch_text(display, name, box, test, timeout_s):
    """Screenshots from before a floating text shows until it has gone: the
    (top, bottom) rows of the text in each picture that showed it."""
    sightings = []
    deadline = time.monotonic() + timeout_s
    n = 0
    while time.monotonic() < deadline:
        image = harness.read_png(display.screenshot("%s-%d" % (name, n)))
        n += 1
        points = matching(image, box, test)
        if len(points) >= 12:
            sightings.append((min(y for _, y in points), max(y for _, y in points)))
        elif sightings:
            return sightings
    raise AssertionError("the %s text %s within %.0f s" % (name, "did not go" if sightings else "did not show",
                                                            timeout_s))


class AbilitiesTest(harness.E2ETestCase):
    time_limit_s = 200

    def test_cast_damage_heal_trap_and_fog(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        bowman = battle.hero("Bowman", "Robin", abilities=["ShortShot"])
        warrior = battle.hero("Warrior", "Aldric")
        foe_cell = battle.cell(*FOE)
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(16, 16), battle.spawn(bowman, "m1", ME), battle.end_turn(battle.OPPONENT_ID),
                      battle.spawn(warrior, "o1", FOE), battle.end_turn(battle.my_id())]},
            {"expect": {"Ability": ["m1", "ShortShot", foe_cell]}, "note": "the cast",
             "send": [battle.ability("m1", "ShortShot", FOE, [battle.effect_on("o1", {"Damage": DAMAGE})])]},
            {"hold": True, "note": "the heal",
             "send": [battle.ability("m1", "Healing", FOE, [battle.effect_on("o1", {"Heal": HEAL})])]},
            {"hold": True, "note": "the trap",
             "send": [battle.ability("m1", "ZoneTrap", TRAP[0], [],
                                     [battle.effect_at(c, {"Trap": {"AoeDamage": [10, 1]}}) for c in TRAP])]},
            {"hold": True, "note": "the foe walks onto the trap",
             "send": [battle.end_turn(battle.OPPONENT_ID), battle.move("o1", WALK)]},
            {"hold": True, "note": "fog on the foe",
             "send": [battle.ability("o1", "Haze", WALK[-1], [],
                                     [battle.effect_at(WALK[-1], {"Fog": {"ForTurnTimes": 2}})])]},
            {"hold": True, "note": "the end"},
        ]}, timeout_s=195)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        start, _ = screens.wait_for_settled_picture(
            display, "battle", lambda im: bar_width(im, FOE) > 20 and bar_width(im, ME) > 20 and "bars", 30)

        # Our hero selected by a press on its cell; the ability bar shows its one ability.
        window.click(*at(ME))
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        bar, button = screens.wait_for_settled_picture(display, "ability-bar", ability_button, 20)
        # Picked in the bar, then a press on the enemy's cell sends it.
        window.click(*button)
        window.mouse_move(*at(FOE))
        screens.wait_for_picture(display, "aimed", lambda im: differing(bar, im, box_at(FOE, 40, -0.6, 0.4)) > 20, 20)
        window.click(*at(FOE))
        server.wait_for_request({"Ability": ["m1", "ShortShot", foe_cell]}, 20)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        # The answer: a red "- 60" over the enemy, above its bar, rising and gone within its life.
        text_box = box_at(FOE, 45, 2.0, 3.4)
        sightings = watch_text(display, "damage", text_box, red_text, 30)
        bar_top = at(FOE, 2.0)[1]
        for top, bottom in sightings:
            self.assertLess(bottom, bar_top, "the damage text stands over the bar")
        bottoms = [bottom for _, bottom in sightings]
        self.assertEqual(bottoms, sorted(bottoms, reverse=True), "the text only goes up")
        # The enemy's health bar is shorter by about the share of health it lost.
        full = bar_width(start, FOE)
        hit, width = screens.wait_for_settled_picture(
            display, "damaged", lambda im: 0 < bar_width(im, FOE) < full - 5 and bar_width(im, FOE), 20)
        self.assertEqual(bar_width(hit, ME), bar_width(start, ME))

        # A heal rises in green.
        server.release()
        watch_text(display, "heal", text_box, green_text, 30)
        screens.wait_for_settled_picture(
            display, "healed", lambda im: width < bar_width(im, FOE) < full and bar_width(im, FOE), 20)

        # Our trap stands on both cells of its group.
        trap_boxes = [box_at(c, 14, 0.0, 0.6) for c in TRAP]
        before_trap, _ = screens.wait_for_settled_picture(display, "before-trap", lambda im: "still", 10)
        server.release()
        trapped, _ = screens.wait_for_settled_picture(
            display, "trap", lambda im: all(differing(before_trap, im, b) > 10 for b in trap_boxes) and "both", 30)

        # The enemy walks onto the first cell: the whole group goes.
        server.release()
        screens.wait_for_settled_picture(
            display, "trap-gone",
            lambda im: differing(before_trap, im, trap_boxes[1]) < 3 and bar_width(im, WALK[-1]) > 10 and "gone", 30)

        # Fog on the enemy's cell: its puffs cover the cell and the enemy and its bar vanish.
        walked, _ = screens.wait_for_settled_picture(display, "walked", lambda im: "still", 10)
        server.release()
        screens.wait_for_settled_picture(
            display, "fog", lambda im: bar_width(im, WALK[-1]) == 0 and
            differing(walked, im, box_at(WALK[-1], 30, 0.0, 1.5)) > 30 and "hidden", 30)
        self.assertEqual(screens.late_pipelines(program), [])

        server.release()
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
