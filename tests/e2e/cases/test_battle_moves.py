"""A battle against the scripted server, as the player plays it: a hero
selected by a press on its cell, its path lit along the hovered route, the
move asked and the server's path walked; pulled by an ally during the first
step of a walk that turns a corner, it ends on the server's cell and walks
again when pressed; an ability armed by key lights its reach, the opponent's
turn clears it, and the end of the match closes the connection."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)

H1, H2, FOE = (4, 6), (7, 3), (12, 11)
WALK = [(5, 6), (6, 6), (7, 6)]
OFF_PATH = (5, 8)
REACH_CELL = (7, 8)  # two cells from the walk's end: within the ability's 1 to 4
# From the walk's end, one step along i, then along j; during the first step h2's attraction puts h1
# beside h2, on a cell the first step's line does not cross.
CORNER_WALK = [(8, 6), (8, 7), (8, 8)]
PULLED = (8, 3)
BACK = [(8, 4), (8, 5), (8, 6), WALK[-1]]


def light(image, cell):
    """How bright a cell's centre shows."""
    return sum(battle.cell_colour(image, cell)) / 3.0


def blueness(colour):
    return colour[2] - colour[0]


def at(cell):
    return tuple(int(c) for c in battle.on_screen(*cell))


class BattleMovesTest(harness.E2ETestCase):
    time_limit_s = 240  # loading, a match, a walk and their screenshots on a loaded lavapipe

    def test_select_path_move_reach_and_turns(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        warrior, opening = battle.warriors_opening(["CelestialHit"])
        server = self.start_server({"steps": [
            *opening,
            {"send": [battle.board(16, 16),
                      battle.spawn(warrior, "h1", H1), battle.spawn(warrior, "h2", H2, hero_index=1),
                      battle.end_turn(battle.OPPONENT_ID), battle.spawn(warrior, "foe", FOE),
                      battle.end_turn(battle.my_id())]},
            {"expect": {"MoveCharacter": ["h1", {"i": WALK[-1][0], "j": WALK[-1][1]}]},
             "send": [{"MoveCharacter": ["h1", [{"i": i, "j": j} for i, j in WALK], 3, [], False]}]},
            {"expect": {"MoveCharacter": ["h1", battle.cell(*CORNER_WALK[-1])]},
             "send": [battle.move("h1", CORNER_WALK),
                      battle.ability("h2", "Attraction", CORNER_WALK[0],
                                     changes=[{"Position": ["h1", battle.cell(*PULLED)]}])]},
            {"expect": {"MoveCharacter": ["h1", battle.cell(*WALK[-1])]}, "send": [battle.move("h1", BACK)]},
            {"hold": True, "note": "the reach was seen", "send": [battle.end_turn(battle.OPPONENT_ID)]},
            {"hold": True, "note": "the opponent's turn was seen", "send": [{"EndGame": battle.my_id()}]},
            {"expect_close": True},
        ]}, timeout_s=230)
        program = self.start_program(["--port", server.port], display=display,
                                     log_filter="info,velmorin::network=debug")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log(re.compile(r"Ok\(EndTurn\(\"[0-9a-f]{8}-"), 30, start=mark)
        # The pointer off the board; the spawn clips play out.
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        start, _ = screens.wait_for_picture(
            display, "battle-start", battle.steady_cells([H1, H2] + WALK + [OFF_PATH, REACH_CELL]), 30)

        # h1 selected by a press on its cell: the green disc moves under it.
        window.click(*(int(c) for c in battle.on_screen(*H1)))
        screens.wait_for_picture(
            display, "battle-selected", lambda im: battle.green_disc(im, H1) > battle.green_disc(start, H1) + 20, 30)

        # Hovering the end of a walk lights the path's cells.
        end_x, end_y = (int(c) for c in battle.on_screen(*WALK[-1]))
        # A pixel off the centre: xdotool's synchronous move waits for ever on a pointer already there.
        window.mouse_move(end_x, end_y + 1)

        def path_lit(image):
            return all(light(image, cell) > light(start, cell) + 30 for cell in WALK)

        lit, _ = screens.wait_for_picture(display, "battle-path", path_lit, 30)
        # The braziers' flames flicker over the board: a cell off the path is judged against the path.
        self.assertLess(light(lit, OFF_PATH), min(light(lit, cell) for cell in WALK) - 30)

        # A press sends the move of the selected hero; the server's path is walked.
        window.click(end_x, end_y)
        server.wait_for_request({"MoveCharacter": ["h1", "*"]}, 30)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)

        walked = program.wait_for_log_index("Character h1 ends its walk on (%d, %d)" % WALK[-1], 60, start=mark)

        def arrived(image):
            # The green disc goes with its hero; the path's light is gone.
            return (battle.green_disc(image, WALK[-1]) > 20 and battle.green_disc(image, H1) < 10
                    and light(image, WALK[0]) < light(lit, WALK[0]) - 30)

        moved, _ = screens.wait_for_picture(display, "battle-moved", arrived, 30)
        self.assertGreater(battle.figure_change(start, moved, WALK[-1]), 25, "nobody arrived on the last cell")
        self.assertGreater(battle.figure_change(start, moved, H1), 25, "the first cell still shows the hero")

        # A walk round a corner; during its first step h2 pulls h1 beside it. The walk's rest is not
        # walked: h1 ends on the server's cell and is free to move again.
        window.click(*at(CORNER_WALK[-1]))
        server.wait_for_request({"MoveCharacter": ["h1", battle.cell(*CORNER_WALK[-1])]}, 30)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        pulled = program.wait_for_log_index("Character h1 ends its walk on (%d, %d)" % PULLED, 60, start=walked)

        def on_pulled_cell(image):
            return (battle.green_disc(image, PULLED) > 20 and battle.green_disc(image, WALK[-1]) < 10
                    and battle.figure_change(start, image, PULLED) > 25)

        screens.wait_for_settled_picture(display, "battle-pulled", on_pulled_cell, 30)
        window.click(*at(WALK[-1]))
        server.wait_for_request({"MoveCharacter": ["h1", battle.cell(*WALK[-1])]}, 30)
        display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)
        program.wait_for_log("Character h1 ends its walk on (%d, %d)" % WALK[-1], 60, start=pulled)
        screens.wait_for_picture(
            display, "battle-back", lambda im: battle.green_disc(im, WALK[-1]) > 20 and battle.green_disc(im, PULLED) < 10, 30)

        # An ability armed by key lights its reach in blue.
        before = blueness(battle.cell_colour(start, REACH_CELL))
        window.key("d")
        reach, _ = screens.wait_for_picture(
            display, "battle-reach", lambda im: blueness(battle.cell_colour(im, REACH_CELL)) > before + 20, 30)
        armed = blueness(battle.cell_colour(reach, REACH_CELL))

        # The opponent's turn deselects: the reach goes.
        server.release()
        program.wait_for_log(re.compile(r"Ok\(EndTurn\(\"opponent"), 30)
        screens.wait_for_picture(
            display, "battle-opponent-turn",
            lambda im: blueness(battle.cell_colour(im, REACH_CELL)) < (before + armed) / 2, 30)

        # The end of the match: the client closes the connection.
        server.release()
        self.assertEqual(server.wait_exit(20), 0)
        self.assertTrue(program.running)
        display.screenshot("battle-end")
        self.assertEqual(screens.late_pipelines(program), [])


if __name__ == "__main__":
    sys.exit(harness.run())
