"""The battle kept in step with the server and with the player's presses: a
Board sent again (and one the client refuses) leaves the one board and its
tiles; a press on a hero's body selects that hero and asks for no move; a hero
the server kills on its way dies and leaves the board, and a character pulled
onto its cell stands there."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import battle, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
CHEST = 0.8  # height of a hero's chest above its cell
H1, H2, FOE = (4, 6), (7, 3), (12, 11)
FREE = (8, 5)  # within h2's three movement points
WALK = [(5, 6), (6, 6)]
PULLED_FROM = (8, 6)


def chest(cell):
    return tuple(int(c) for c in battle.on_screen(cell[0], cell[1], CHEST))


# Our second hero card, beside the first in the top-left hero list.
SECOND_CARD = (86, 94, 146, 178)


def changed_pixels(before, after, box, tolerance=30):
    left, top, right, bottom = box
    return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
               if max(abs(a - b) for a, b in zip(before.pixel(x, y)[:3], after.pixel(x, y)[:3])) > tolerance)


def logged(program, text, start):
    """How many log lines from `start` on say `text`."""
    return sum(1 for line in program.log()[start:] if text in line.message)


def pointer_off_board(display):
    display.mouse_move(SCREEN[0] - 5, SCREEN[1] // 2)


class BattleSyncTest(harness.E2ETestCase):
    time_limit_s = 240  # loading, a match and its screenshots on a loaded lavapipe

    def test_body_presses_select_and_a_repeated_board_keeps_its_tiles(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        warrior, opening = battle.warriors_opening(["CelestialHit"])
        server = self.start_server({"steps": [
            *opening,
            # The board, the same board again, and one the client refuses: one board stands.
            {"send": [battle.board(16, 16), battle.board(16, 16), battle.board(65, 1),
                      battle.spawn(warrior, "h1", H1), battle.spawn(warrior, "h2", H2, hero_index=1),
                      battle.end_turn(battle.OPPONENT_ID), battle.spawn(warrior, "foe", FOE),
                      battle.end_turn(battle.my_id())]},
            {"expect": {"MoveCharacter": ["h2", {"i": FREE[0], "j": FREE[1]}]}, "note": "the one move asked"},
        ]}, timeout_s=230)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        our_turn = program.wait_for_log_index(re.compile(r"Ok\(EndTurn\(\"[0-9a-f]{8}-"), 30, start=mark)
        self.assertEqual(logged(program, "Building new board...", mark), 1)
        self.assertEqual(logged(program, "Ignoring the server's board: the match has its board", mark), 2)
        # Our turn's banner crosses the board's rows the tiles are read on; on a slow machine it crosses for
        # many frames, and the cells under it can hold still meanwhile.
        program.wait_for_log("Turn banner removed", 60,
                             start=program.wait_for_log_index("Turn banner: YOUR TURN", 30, start=our_turn))
        pointer_off_board(display)
        start, _ = screens.wait_for_picture(display, "sync-board", battle.steady_cells([H1, H2, FREE]), 30)
        # Each cell's block still shows through the one terrain.
        self.assertGreater(battle.tile_edges(start), 1.4)

        # h2 spawned last and is current; a press on h1's chest selects h1.
        window.click(*chest(H1))
        screens.wait_for_picture(display, "sync-chest-h1",
                                 lambda im: battle.green_disc(im, H1) > 20 and battle.green_disc(im, H2) < 10, 30)
        window.click(*chest(H2))
        screens.wait_for_picture(display, "sync-chest-h2",
                                 lambda im: battle.green_disc(im, H2) > 20 and battle.green_disc(im, H1) < 10, 30)
        # Hovering a free cell lights the path on the tiles of the one board.
        free_x, free_y = (int(c) for c in battle.on_screen(*FREE))
        window.mouse_move(free_x, free_y + 1)
        screens.wait_for_picture(
            display, "sync-path",
            lambda im: sum(battle.cell_colour(im, FREE)) > sum(battle.cell_colour(start, FREE)) + 60, 30)
        # The one request the presses made is this one, and it comes after them.
        window.click(free_x, free_y)
        server.wait_for_request({"MoveCharacter": ["h2", "*"]}, 30)
        moves = [r for r in server.requests() if isinstance(r, dict) and "MoveCharacter" in r]
        self.assertEqual(moves, [{"MoveCharacter": ["h2", {"i": FREE[0], "j": FREE[1]}]}])
        self.interrupt_battle(program, server)

    def test_a_hero_killed_on_its_way_goes_and_a_pull_takes_its_cell(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        warrior, opening = battle.warriors_opening()
        end = WALK[-1]
        server = self.start_server({"steps": [
            *opening,
            {"send": [battle.board(16, 16),
                      battle.spawn(warrior, "h1", H1), battle.spawn(warrior, "h2", PULLED_FROM, hero_index=1),
                      battle.end_turn(battle.OPPONENT_ID), battle.spawn(warrior, "foe", FOE)]},
            # In the opponent's turn: h1 walks, is killed on its way, and h2 is pulled onto its last cell.
            {"hold": True, "note": "the board was seen",
             "send": [battle.move("h1", WALK),
                      battle.ability("foe", "CelestialHit", end, changes=[battle.death("h1")]),
                      battle.ability("foe", "Attraction", end,
                                     changes=[{"Position": ["h2", battle.cell(*end)]}])]},
        ]}, timeout_s=230)
        program = self.start_program(["--port", server.port], display=display, log_filter="info")
        window = display.wait_for_window(TITLE, 20, program)
        mark = screens.play_from_home(display, window, program, SCREEN)
        program.wait_for_log(re.compile(r"Ok\(EndTurn\(\"opponent"), 30, start=mark)
        pointer_off_board(display)
        board, _ = screens.wait_for_picture(display, "sync-before-walk", battle.steady_cells([H1, PULLED_FROM] + WALK), 30)

        server.release()
        program.wait_for_log("Character h1 ends its walk on (%d, %d)" % end, 60, start=mark)

        def settled(image):
            # h1's start and h2's start are bare, one figure stands on the walk's end, and h1's card
            # has left our hero list (the list closes up: its second card is gone).
            return (battle.figure_change(board, image, H1) > 25 and battle.figure_change(board, image, PULLED_FROM) > 25
                    and battle.figure_change(board, image, end) > 25 and changed_pixels(board, image, SECOND_CARD) > 200)

        screens.wait_for_settled_picture(display, "sync-after-pull", settled, 60)
        self.interrupt_battle(program, server)


if __name__ == "__main__":
    sys.exit(harness.run())
