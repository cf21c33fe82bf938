"""Abilities in a match, as a player sees them: our hero selected by a press
on its cell, an ability picked in the ability bar and a press on the enemy
sends the ability; the server's answer raises a red damage text over the
enemy and shortens its health bar; a heal rises in green; our trap stands on
its cells until the enemy walks onto one of them; fog on the enemy's cell
hides it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, frames, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
ME, FOE = (6, 5), (6, 9)
TRAP = [(8, 9), (10, 7)]         # one trap group: the foe walks onto the first
WALK = [(7, 9), (8, 9)]
REACHED = (6, 8)
MY_CARD = (42, 135)              # our hero's card in the list under our player card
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
    """The lit orange of a 3D health bar's fill."""
    r, g, b = p
    return r > 235 and 150 < g < 200 and b < 100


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
    # Right of the hero card and of the move button.
    points = matching(image, (200, SCREEN[1] - 60, SCREEN[0] // 2, SCREEN[1]), lambda p: near(p, ABILITY_BLUE, 6))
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
    deadline = frames.Deadline(timeout_s)
    n = 0
    while not deadline.passed():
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
    time_limit_s = 200  # loading, a match and a dozen screenshots on a loaded lavapipe

    def start_match(self, later_steps):
        """Our Bowman and their Warrior on the board, our turn; then `later_steps`.
        Returns (display, server, program, window, the settled battle picture)."""
        display = self.start_display("%dx%dx24" % SCREEN)
        bowman = battle.hero("Bowman", "Robin", abilities=["ShortShot"])
        warrior = battle.hero("Warrior", "Aldric")
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(16, 16), battle.spawn(bowman, "m1", ME), battle.end_turn(battle.OPPONENT_ID),
                      battle.spawn(warrior, "o1", FOE), battle.end_turn(battle.my_id())]},
        ] + later_steps + [{"hold": True, "note": "the end"}]}, timeout_s=self.time_limit_s - 5)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        start, _ = screens.wait_for_settled_picture(
            display, "battle", lambda im: bar_width(im, FOE) > 20 and bar_width(im, ME) > 20 and "bars", 30)
        return display, server, program, window, start

    def stop(self, server, program):
        self.interrupt_battle(program, server, release_held=True)

    def test_a_cast_from_the_bar_and_the_answers_damage_and_heal(self):
        foe_cell = battle.cell(*FOE)
        display, server, program, window, start = self.start_match([
            {"expect": {"Ability": ["m1", "ShortShot", foe_cell]}, "note": "the cast",
             "send": [battle.ability("m1", "ShortShot", FOE, [battle.effect_on("o1", {"Damage": DAMAGE})])]},
            {"hold": True, "note": "the heal",
             "send": [battle.ability("m1", "Healing", FOE, [battle.effect_on("o1", {"Heal": HEAL})])]},
        ])
        # Our hero, current since it came, selected again by a press on its card; the bar shows its ability.
        window.click(*MY_CARD)
        # The press selects the hero again, which rebuilds the bar a few frames later: a press on the bar
        # before then lands on the old bar, and the new selection readies the hero, dropping the aim.
        frames.settle(1.0)
        bar, button = screens.wait_for_settled_picture(display, "ability-bar", ability_button, 20)
        # Picked in the bar, its reach lights up (on a cell three away); the pointer stays until then,
        # as a press and a move read in one frame would press where the pointer ended.
        window.click(*button)
        screens.wait_for_picture(display, "aimed", lambda im: differing(bar, im, box_at(REACHED, 12, -0.3, 0.3)) > 10, 20)
        # A press on the enemy's cell sends it.
        window.click(*at(FOE))
        server.wait_for_request({"Ability": ["m1", "ShortShot", foe_cell]}, 20)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        # The answer: a red "- 60" over the enemy, above its bar, never sinking, gone within its life.
        text_box = box_at(FOE, 45, 2.0, 3.4)
        sightings = watch_text(display, "damage", text_box, red_text, 30)
        bar_top = at(FOE, 2.0)[1]
        for top, bottom in sightings:
            self.assertLess(bottom, bar_top, "the damage text stands over the bar")
        bottoms = [bottom for _, bottom in sightings]
        self.assertEqual(bottoms, sorted(bottoms, reverse=True), "the text only goes up")
        # The enemy's health bar is shorter by the share of health it lost (60 of 100); ours is whole.
        full = bar_width(start, FOE)
        hit, width = screens.wait_for_settled_picture(
            display, "damaged", lambda im: 0 < bar_width(im, FOE) < full - 5 and bar_width(im, FOE), 20)
        self.assertAlmostEqual(width, full * (100 - DAMAGE) / 100.0, delta=3)
        self.assertEqual(bar_width(hit, ME), bar_width(start, ME))

        # A heal rises in green, and the bar grows back by its share.
        server.release()
        watch_text(display, "heal", text_box, green_text, 30)
        _, healed = screens.wait_for_settled_picture(
            display, "healed", lambda im: width < bar_width(im, FOE) < full and bar_width(im, FOE), 20)
        self.assertAlmostEqual(healed, full * (100 - DAMAGE + HEAL) / 100.0, delta=3)
        self.stop(server, program)

    def test_our_trap_goes_when_the_enemy_walks_on_it_and_fog_hides_the_enemy(self):
        display, server, program, window, start = self.start_match([
            {"hold": True, "note": "the trap",
             "send": [battle.ability("m1", "ZoneTrap", TRAP[0], [],
                                     [battle.effect_at(c, {"Trap": {"AoeDamage": [10, 1]}}) for c in TRAP])]},
            {"hold": True, "note": "the foe walks onto the trap",
             "send": [battle.end_turn(battle.OPPONENT_ID), battle.move("o1", WALK)]},
            {"hold": True, "note": "fog on the foe",
             "send": [battle.ability("o1", "Haze", WALK[-1], [],
                                     [battle.effect_at(WALK[-1], {"Fog": {"ForTurnTimes": 2}})])]},
        ])
        # Our trap stands on both cells of its group.
        trap_boxes = [box_at(c, 14, 0.0, 0.6) for c in TRAP]
        server.release()
        screens.wait_for_settled_picture(
            display, "trap", lambda im: all(differing(start, im, b) > 10 for b in trap_boxes) and "both", 30)

        # The enemy walks onto the first cell: the whole group goes.
        server.release()
        walked, _ = screens.wait_for_settled_picture(
            display, "trap-gone",
            lambda im: differing(start, im, trap_boxes[1]) < 5 and bar_width(im, WALK[-1]) > 20 and "gone", 30)

        # Fog on the enemy's cell: its puffs cover the cell, and the enemy and its bar vanish.
        server.release()
        screens.wait_for_settled_picture(
            display, "fog", lambda im: bar_width(im, WALK[-1]) == 0 and
            differing(walked, im, box_at(WALK[-1], 30, 0.0, 1.5)) > 30 and "hidden", 30)
        self.stop(server, program)


if __name__ == "__main__":
    sys.exit(harness.run())
