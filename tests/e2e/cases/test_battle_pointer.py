"""The pointer on a figure, as a player meets it: our wizard aims its Fireball
at the enemy by pointing at the enemy's chest, and the aimed area lights
around the enemy's cell; the press casts it, the server kills the enemy, and
the enemy leaves the board under the pointer. Then no cell is left hovered:
with the pointer off the board no area shows, and the Fireball armed again
lights its area around the cell under the pointer, not around the dead
enemy's."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
ME, FOE, AIM = (7, 4), (4, 4), (7, 1)
# Cells in the Fireball's area (three cells around its target) around one target and far from the other's.
NEAR_FOE = [(3, 4), (4, 6), (2, 5)]
NEAR_AIM = [(7, 0), (9, 1), (10, 1)]
IN_REACH = (9, 3)  # clear of the hover popup over the enemy
OFF_BOARD = (SCREEN[0] - 5, SCREEN[1] // 2)


def at(cell, height=0.0):
    x, y = battle.on_screen(*cell, height=height)
    return int(round(x)), int(round(y))


def area(image, cell):
    """Whether the cell shows the aimed area's pale cyan: bright green and blue over less red, as no grass,
    sand or reach is."""
    r, g, b = battle.cell_colour(image, cell)
    return min(g, b) > 228 and min(g, b) - r > 15


def reach(image, cell):
    """Whether the cell shows the reach's blue: no grass or sand is bluer than it is red and green."""
    r, g, b = battle.cell_colour(image, cell)
    return b - (r + g) / 2 > 8


def area_around(image, cells):
    return all(area(image, cell) for cell in cells)


def no_area_around(image, cells):
    return not any(area(image, cell) for cell in cells)


class BattlePointerTest(harness.E2ETestCase):
    time_limit_s = 280  # loading, a match, a spell and a death clip on a loaded lavapipe

    def test_a_hovered_enemy_killed_under_the_pointer_leaves_no_hovered_cell(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        wizard = battle.hero("Wizard", "Merlin", abilities=["Fireball"])
        warrior = battle.hero("Warrior", "Aldric")
        foe_cell = battle.cell(*FOE)
        server = self.start_server({"steps": battle.match_start_steps() + [
            {"send": [battle.board(16, 16), battle.spawn(wizard, "m1", ME), battle.end_turn(battle.OPPONENT_ID),
                      battle.spawn(warrior, "o1", FOE), battle.end_turn(battle.my_id())]},
            {"expect": {"Ability": ["m1", "Fireball", foe_cell]}, "note": "the cast",
             "send": [battle.ability("m1", "Fireball", FOE,
                                     [battle.effect_on("o1", {"Damage": 100}), battle.death("o1")])]},
            {"hold": True, "note": "the end"},
        ]}, timeout_s=self.time_limit_s - 5)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
        display.mouse_move(*OFF_BOARD)
        screens.wait_for_picture(display, "battle", battle.steady_cells([ME, FOE, AIM] + NEAR_FOE + NEAR_AIM), 30)

        # The Fireball armed by key (our wizard is current since it came): its reach lights.
        window.key("d")
        screens.wait_for_picture(display, "armed", lambda im: reach(im, IN_REACH), 30)
        # Pointing at the enemy's chest aims at its cell.
        window.mouse_move(*at(FOE, 0.9))
        aimed, _ = screens.wait_for_picture(display, "aimed", lambda im: area_around(im, NEAR_FOE), 30)
        self.assertTrue(no_area_around(aimed, NEAR_AIM))

        # The press casts it; the enemy dies and goes with the pointer where its chest was.
        window.click(*at(FOE, 0.9))
        server.wait_for_request({"Ability": ["m1", "Fireball", foe_cell]}, 20)
        program.wait_for_log("Character o1 leaves the board", 60, start=mark)
        # Our wizard's cast is over once the reach is gone: the Fireball is no longer armed.
        screens.wait_for_picture(display, "cast", lambda im: not reach(im, IN_REACH), 30)

        # Armed again with the pointer off the board: no cell is hovered, so no area shows.
        display.mouse_move(*OFF_BOARD)
        window.key("d")
        rearmed, _ = screens.wait_for_settled_picture(display, "rearmed", lambda im: reach(im, IN_REACH) and "reach", 30)
        self.assertTrue(no_area_around(rearmed, NEAR_FOE), "the dead enemy's cell is still hovered")

        # The area follows the pointer.
        window.mouse_move(*at(AIM))
        followed, _ = screens.wait_for_picture(display, "followed", lambda im: area_around(im, NEAR_AIM), 30)
        self.assertTrue(no_area_around(followed, NEAR_FOE), "an area is drawn around the dead enemy's cell")

        self.interrupt_battle(program, server, release_held=True)


if __name__ == "__main__":
    sys.exit(harness.run())
