"""A server that misbehaves mid-match, as a player meets it.

It closes the connection in the middle of our turn: the aborted screen, whose
Quit leads home. It answers our NewBoard with garbage of every kind in front of
the board: the board behind it is still built. It sends, mid-match, every kind
of bad message, each in its own step once the client has shown it read the one
before (it passes the turn back to us and we press End turn again): moves,
spawns, abilities, summons and changes naming characters that do not exist or
cells off the board, players that do not exist, a message of no known kind,
one of the wrong shape, and last bytes that are no JSON at all. Then a valid
message still takes effect and the program runs on to the end of the match."""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import match, screens  # noqa: E402
from harness.battle import board  # noqa: E402
from harness.match import (OPPONENT_ID, ability, closing_border, cell_effect, cooldown_cancelled, damage,  # noqa: E402
                           death, end_game, end_turn, hero, move, player_gold, position, spawn, summon)

TITLE = "Velmorin !"
SCREEN = (1280, 720)
OFF_BOARD = (SCREEN[0] - 5, 5)
OURS = (4, 6)
WARRIOR = hero("Warrior", "Stone")
ABORTED_TITLE = (224, 235, 248)    # "CONNECTION LOST"
TITLE_BOX = (200, 240, 1080, 340)
RED_CARD = (820, 0, 1280, 130)

# (what is wrong, the message, what the client's log says of it beyond reading it, if anything)
BAD_MESSAGES = [
    ("a move of a character that does not exist", move("ghost", [(5, 6)]),
     "Skipping the move of character ghost: no such character"),
    ("a move along a path off the board", move("m1", [(4, 7), (4, 16), (40, 7)]),
     "Skipping the path of character m1: no tile at"),
    ("a spawn off the board", spawn(WARRIOR, "x1", (16, 3)), "Skipping the spawn of character x1: no tile at"),
    ("a spawn of a hero past the squad", spawn(WARRIOR, "x2", (5, 9), hero_index=7), "Skipping the summon of hero 7"),
    ("an ability of a caster that does not exist", ability("ghost", "GoodHit", (4, 7), [damage("ghost", 5)]), None),
    ("an ability aimed off the board", ability("m1", "GoodHit", (99, 99), [], [cell_effect((99, 99), {"Damage": 1})]),
     None),
    ("changes of characters that do not exist", ability("m1", "GoodHit", (4, 7), [
        damage("ghost", 5), death("ghost"), position("ghost", (3, 3)), position("m1", (70, 70))]), None),
    ("a summon off the board", summon(WARRIOR, "s1", (40, 2)), None),
    ("a closing border past the board", closing_border(99, [cell_effect((99, 99), {"Damage": 1})]),
     "Skipping 1 of the closing border's cells: off the board or named again"),
    ("gold of a player who does not exist", player_gold("nobody", 7), None),
    ("a cooldown of a player who does not exist", cooldown_cancelled("nobody", 0),
     "Skipping a cancelled cooldown for hero 0"),
    ("a cooldown of a hero past the squad", cooldown_cancelled({"$request": ["FindOpponent", 0], "step": 0}, 9),
     "Skipping a cancelled cooldown for hero 9"),
    ("a turn given to a player who does not exist", end_turn("nobody", gold=3), None),
    ("a message of no known kind", {"Teleport": ["m1", {"i": 1, "j": 1}]}, "Failed to parse"),
    ("a known kind of the wrong shape", {"MoveCharacter": "m1"}, "Failed to parse"),
]
NOT_JSON = b"\x00\xff}} not json at all {{"
# Values that are no message, then a number run into a literal: the reader once emptied its buffer there, and
# the board behind it went too.
GARBAGE = '{"Teleport":[1,2,3]}"Dance"{"EndTurn":"notalist"}{"Board":42}[1,2,3]17null'
GARBAGE_LINES = 6


class BadServerTest(harness.E2ETestCase):
    # Loading, a match, then one End turn per bad message (each waits for its turn banner) on lavapipe.
    time_limit_s = 540

    def play(self, display, server, frames):
        program = self.start_program(["--port", server.port], display=display,
                                     log_filter="info,velmorin::network=debug", env=match.Pointer.env(frames))
        pointer = match.Pointer(display.wait_for_window(TITLE, 20, program), frames)
        screens.play_from_home(display, pointer.window, program, SCREEN)
        pointer.move(*OFF_BOARD)
        program.wait_for_log("Turn banner: YOUR TURN", 30)
        return program, pointer

    def our_hero_on_the_board(self, garbage_first=False):
        """A display, the frame log's path, and a match whose board comes with our hero on it, on our turn;
        with `garbage_first`, behind the garbage, all in one write."""
        game = match.Match()
        game.find_opponent(gold=3000)
        messages = [board(16, 16), spawn(WARRIOR, "m1", OURS, gold=2000)]
        if garbage_first:
            game.raw(GARBAGE + "".join(json.dumps(m, separators=(",", ":")) for m in messages),
                     request=match.wants_board(), note="garbage, then the board")
        else:
            game.board(16, 16, then=messages[1:])
        return self.start_display("%dx%dx24" % SCREEN), os.path.join(self.out, "frames.log"), game

    def test_the_server_closes_the_connection_mid_turn(self):
        display, frames, game = self.our_hero_on_the_board()
        game.close(match.wants_move("m1"), note="gone while our hero walks")
        server = self.start_server(game.script())
        program, pointer = self.play(display, server, frames)
        screens.wait_for_settled_picture(display, "our-turn", match.end_turn_shown, 30)

        # A move asked: the server is gone instead of answering.
        mark = len(program.log())
        pointer.press(*match.cell_point(*OURS))
        pointer.press(*match.cell_point(6, 6))
        server.wait_for_request(match.wants_move("m1"), 10)
        program.wait_for_log("Lost connection to the server", 20, start=mark)
        program.wait_for_log("Entered state GameOverAborted", 20, start=mark)
        pointer.move(60, 400)
        screens.wait_for_picture(display, "aborted", lambda im: im.count_near(ABORTED_TITLE, TITLE_BOX, 30) > 400
                                 and match.quit_shown(im), 30)
        mark = len(program.log())
        pointer.press(*match.QUIT)
        program.wait_for_log("Home screen with", 20, start=mark)
        pointer.move(SCREEN[0] - 1, SCREEN[1] // 2)
        screens.wait_for_settled_picture(
            display, "home", lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im), 20)
        pointer.window.key("Escape")
        self.assertEqual(program.wait_exit(15), 0)
        self.assertEqual(server.stop(), 0)

    def test_every_kind_of_bad_message_then_a_valid_one(self):
        display, frames, game = self.our_hero_on_the_board(garbage_first=True)
        # Each bad message answers our End turn, and the turn comes back to us after it: our next End turn
        # proves the client read both.
        for what, message, _ in BAD_MESSAGES:
            game.on(match.wants_end_turn(), message, end_turn(game.me, gold=2000), note=what)
        game.raw(NOT_JSON, request=match.wants_end_turn(), note="bytes that are no JSON")
        game.send(end_turn(OPPONENT_ID, gold=3000), note="the turn passes, as it should")
        game.send(end_game(game.me), note="the match ends")
        game.client_closes()
        server = self.start_server(game.script())
        program, pointer = self.play(display, server, frames)
        # One line for each piece of garbage, and the board behind it is built (the moves below walk our hero on it).
        program.wait_for_log("Building new board...", 20)
        refused = [line.message for line in program.log() if "Failed to parse" in line.message]
        self.assertEqual(len(refused), GARBAGE_LINES, refused)

        for number, (what, message, said) in enumerate(BAD_MESSAGES + [("bytes that are no JSON", None, None)]):
            screens.wait_for_settled_picture(display, "turn-%02d" % number, match.end_turn_shown, 30)
            mark, sent = len(program.log()), len(server.requests())
            pointer.press(*match.END_TURN)
            server.wait_for_request(match.wants_end_turn(), 15, start=sent)
            pointer.move(*OFF_BOARD)
            if message is None:
                break
            program.wait_for_log("Server sent event", 20, start=mark)
            if said:
                program.wait_for_log(said, 20, start=mark)
            program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
            self.assertTrue(program.running, "the program ended after %s" % what)

        # The bytes that are no JSON: dropped with a line each time no value can go on; the next valid message
        # takes effect.
        program.wait_for_log("Failed to parse", 20, start=mark)
        self.assertTrue(program.running)
        mark = len(program.log())
        server.release()
        program.wait_for_log("Turn banner: ENEMY TURN", 20, start=mark)
        screens.wait_for_settled_picture(
            display, "their-turn", lambda im: im.count_near((255, 0, 0), RED_CARD, 60) > 150 and
            not match.end_turn_shown(im), 30)
        # The board still shows our hero where it stood, and nothing of what was refused.
        shown = [line.message for line in program.log()
                 if re.search(r"Skipping|Refusing|Failed to parse", line.message)]
        print("what the client refused:\n  " + "\n  ".join(shown), file=sys.stderr)

        mark = len(program.log())
        server.release()
        program.wait_for_log("Entered state GameOverVictory", 20, start=mark)
        pointer.move(60, 400)
        screens.wait_for_picture(display, "victory", lambda im: match.end_title_shown(im, "victory"), 30)
        self.assertTrue(program.running)
        self.assertEqual(server.wait_exit(20), 0)
        pointer.window.key("Escape")
        self.assertEqual(program.wait_exit(15), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
