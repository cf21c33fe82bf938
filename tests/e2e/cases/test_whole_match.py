"""Two whole matches in one run, as a player plays them.

The first: a squad built in the editor (a new squad, a hero named by typing,
two abilities picked), played from its edition screen; the match found, the
hero placed from the add-hero panel, moved, an ability cast with its spell,
turns passed both ways, the opponent's heroes placed and striking back, a
hero of each side killed, our hero placed again once its cooldown is
cancelled, the last enemy killed by the second ability and the match won;
Quit leads home. The second, from home with the same squad: placed, a turn
passed, then lost by surrender; Quit leads home again, and the program ends
cleanly. Peak resident memory is read after each match (written to
memory.json, not asserted)."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import match, screens  # noqa: E402
from harness.hero_screens import ABILITY_ROW, OK_BUTTON, HeroEditionSteps, button_spans, chosen  # noqa: E402
from harness.match import (OPPONENT_ID, ability, cast_as_asked, cooldown_cancelled, damage, death,  # noqa: E402
                           end_game, end_game_with_death, end_turn, hero, move, spawn)

TITLE = "Velmorin !"
SCREEN = (1280, 720)
MIDDLE = SCREEN[0] // 2
OFF_BOARD = (SCREEN[0] - 5, 5)
SQUAD_PLAY = (SCREEN[0] - 60, SCREEN[1] - 35)

ZED = (4, 6)
WALK = [(5, 6), (6, 6), (7, 6)]
BRUTE, ROBIN = (8, 6), (10, 9)
ZED_AGAIN = (9, 8)
# Over a standing character's chest, above the head of one standing a cell nearer the camera.
TARGET_BODY_HEIGHT = 0.9



class WholeMatchTest(HeroEditionSteps, harness.E2ETestCase):
    # Loading, the squad editor, a match of three turns each way with a spell per cast and the final close-up,
    # a second match: each frame 100-1500 ms on lavapipe under load.
    time_limit_s = 840

    def setUp(self):
        super().setUp()
        self.memory = {}

    def record_memory(self, program, label):
        self.memory[label] = match.memory_kb(program)
        with open(os.path.join(self.out, "memory.json"), "w") as out:
            json.dump(self.memory, out, indent=1)
        print("memory %s: %s" % (label, self.memory[label]), file=sys.stderr)

    def build_squad(self, display, program, pointer):
        """Home, Squads, a new squad "Nova" holding a Warrior named "Zed" with his first two abilities;
        returns in Nova's edition screen."""
        _, buttons = screens.wait_for_settled_picture(
            display, "home", lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im), 15)
        mark = len(program.log())
        pointer.press(MIDDLE, (buttons[1][0] + buttons[1][1]) // 2)
        program.wait_for_log("Squads screen with 1 squads", 10, start=mark)
        pointer.move(SCREEN[0] - 1, 30)
        display.screenshot("squads")
        pointer.press(MIDDLE, 50 + (600 - 2 * 150) // 2 + 150 + 10 + 65)  # the create button, under Duo's row
        program.wait_for_log("Entered state InputText", 10, start=mark)
        screens.wait_for_picture(display, "squad-name", lambda im: im.count_near(
            harness.srgb8(0.25, 0.85, 0.25), (MIDDLE - 60, 300, MIDDLE + 60, 420)) > 600, 10)
        display.type_text("Nova")
        pointer.window.key("Return")
        program.wait_for_log("Squad edition of Nova with 0 heroes", 10, start=mark)
        pointer.move(SCREEN[0] - 1, 30)
        screens.wait_for_picture(display, "squad-edition-empty", lambda im: im.count_near(
            screens.BUTTON, (MIDDLE - 70, 200, MIDDLE + 70, 440)) > 8000, 10)

        mark = len(program.log())
        pointer.press(MIDDLE, 320)
        program.wait_for_log("Entered state InputText", 10, start=mark)
        display.type_text("Zed")
        pointer.window.key("Return")
        program.wait_for_log("Hero edition of Zed with 0 abilities", 10, start=mark)
        pointer.move(SCREEN[0] - 1, 30)
        _, abilities = screens.wait_for_settled_picture(
            display, "hero-edition", lambda im: len(button_spans(im, ABILITY_ROW)) == 10 and
            button_spans(im, ABILITY_ROW), 20)
        for count, span in enumerate(abilities[:2], 1):
            pointer.press((span[0] + span[1]) // 2, ABILITY_ROW + 13)
            # Moved once the press was read: a press and a move in one frame press where the pointer ended.
            self.saved_when(lambda data: len(data["squads"][1]["squad"][0]["abilities"]) == count)
            pointer.move(SCREEN[0] - 1, 30)
            screens.wait_for_settled_picture(display, "hero-ability-%d" % count,
                                             lambda im: chosen(im, span, ABILITY_ROW), 10)
        mark = len(program.log())
        pointer.press(*OK_BUTTON)
        program.wait_for_log("Squad edition of Nova with 1 heroes", 10, start=mark)
        pointer.move(SCREEN[0] - 1, 30)
        screens.wait_for_settled_picture(display, "squad-edition", lambda im: im.count_near(
            match.CARD_GOLD, (0, 150, SCREEN[0], 500), tolerance=30) > 200, 10)

    def place(self, display, program, pointer, server, target, name):
        """Our hero from the add-hero panel onto the target cell; returns once the server was asked."""
        pointer.move(MIDDLE, SCREEN[1] - 5)
        _, button = screens.wait_for_settled_picture(display, name + "-turn", match.add_hero_button, 30)
        mark = len(program.log())
        pointer.press(*button)
        program.wait_for_log("Opening the add-hero panel", 10, start=mark)
        pointer.move(MIDDLE, 20)
        _, card = screens.wait_for_settled_picture(display, name + "-panel", match.add_hero_card, 30)
        pointer.press(*card)
        screens.wait_for_settled_picture(display, name + "-panel-closed", lambda im: not match.add_hero_panel_open(im), 30)
        sent = len(server.requests())
        pointer.press(*match.cell_point(*target))
        return server.wait_for_request(match.wants_spawn(0, target), 15, start=sent)

    def cast(self, display, pointer, server, caster, presses, target, in_reach, before, ability, name):
        """The ability `presses` steps along the bar, armed by key: its reach lit over the in_reach cell, then
        cast on the character standing on the target; checks the server was asked for `ability` there."""
        for _ in range(presses):
            pointer.window.key("d")
            pointer.wait_frames()
        # On the target's body, as a player aims: a hero standing in front may hide the target's feet.
        body = match.cell_point(*target, height=TARGET_BODY_HEIGHT)
        pointer.move(*body)
        screens.wait_for_picture(display, name, lambda im: match.reach_shown(before, im, in_reach), 10)
        sent = len(server.requests())
        pointer.press(*body)
        cast = server.wait_for_request(match.wants_ability(caster, "*", target), 10, start=sent)
        self.assertEqual(cast["Ability"][1], ability)
        display.screenshot(name + "-spell")

    def end_our_turn(self, display, program, pointer, server, name):
        pointer.move(*OFF_BOARD)
        screens.wait_for_settled_picture(display, name, match.end_turn_shown, 30)
        mark = len(program.log())
        sent = len(server.requests())
        pointer.press(*match.END_TURN)
        server.wait_for_request(match.wants_end_turn(), 15, start=sent)
        pointer.move(*OFF_BOARD)
        return mark

    def quit_home(self, display, program, pointer, name):
        pointer.move(60, 400)
        screens.wait_for_settled_picture(display, name + "-quit", match.quit_shown, 30)
        mark = len(program.log())
        pointer.press(*match.QUIT)
        program.wait_for_log("Home screen with 2 squads", 20, start=mark)
        pointer.move(SCREEN[0] - 1, SCREEN[1] // 2)
        screens.wait_for_settled_picture(
            display, name + "-home", lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im), 20)

    def test_a_match_won_then_a_match_lost_by_surrender(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        brute, robin = hero("Warrior", "Brute"), hero("Bowman", "Robin")
        game = match.Match()

        # The first match: ours to start.
        game.find_opponent(gold=5000, gold_increment=500, opponent_squad=[brute, robin], opponent_gold=5000)
        first = game.me
        game.board(16, 16, forbidden=[(0, 15), (15, 0)], note="the first board")
        game.on(match.wants_spawn(0, ZED), spawn(zed_of(first), "m1", ZED, gold=4500), note="Zed placed")
        game.on(match.wants_move("m1", WALK[-1]), move("m1", WALK), note="Zed walks")
        game.on(match.wants_end_turn(),
                end_turn(OPPONENT_ID, gold=5000), spawn(brute, "o1", BRUTE, gold=4500, hero_index=0),
                spawn(robin, "o2", ROBIN, gold=4000, hero_index=1),
                ability("o1", "GoodHit", WALK[-1], [damage("m1", 20)]), end_turn(first, gold=5000),
                note="their first turn: two heroes placed, a hit on Zed")
        game.on(match.wants_ability("m1", "*", BRUTE),
                cast_as_asked([damage("o1", 2000), death("o1")]), note="Zed's first ability kills Brute")
        game.on(match.wants_end_turn(),
                end_turn(OPPONENT_ID, gold=4500), ability("o2", "LongShot", WALK[-1], [damage("m1", 2000),
                                                                                      death("m1")]),
                end_turn(first, gold=5500), cooldown_cancelled(first, 0),
                note="their second turn: Robin kills Zed; Zed may come back at once")
        game.on(match.wants_spawn(0, ZED_AGAIN), spawn(zed_of(first), "m2", ZED_AGAIN, gold=5000),
                note="Zed placed again")
        game.on(match.wants_ability("m2", "*", ROBIN),
                cast_as_asked([damage("o2", 2000), death("o2")]), end_game_with_death(first, "o2"),
                note="Zed's second ability kills Robin and wins")
        game.client_closes("the client leaves the won match")

        # The second match: theirs to lose for us.
        game.find_opponent(gold=3000, opponent_squad=[brute], opponent_gold=3000, note="the second match")
        second = game.me
        game.board(16, 16, note="the second board")
        game.on(match.wants_spawn(0, ZED), spawn(zed_of(second), "m1", ZED, gold=2500), note="Zed placed")
        game.on(match.wants_end_turn(), end_turn(OPPONENT_ID, gold=3000),
                spawn(brute, "o1", BRUTE, gold=2500, hero_index=0), end_turn(second, gold=3000),
                note="their turn: Brute placed")
        game.on(match.wants_surrender(), end_game(OPPONENT_ID), note="we give up")
        game.client_closes("the client leaves the lost match")
        server = self.start_server(game.script())

        frames = os.path.join(self.out, "frames.log")
        program = self.start_program(["--port", server.port], display=display, log_filter="info",
                                     env=match.Pointer.env(frames))
        pointer = match.Pointer(display.wait_for_window(TITLE, 20, program), frames)
        program.wait_for_log("Home screen with 1 squads", 30)
        pointer.move(SCREEN[0] - 1, SCREEN[1] // 2)
        self.build_squad(display, program, pointer)

        # Played from its edition screen: the search carries the squad as built.
        mark = len(program.log())
        pointer.press(*SQUAD_PLAY)
        request = server.wait_for_request(match.wants_match(), 20)
        self.assertEqual(request["FindOpponent"][2], [
            {"class": "Warrior", "name": "Zed", "abilities": ["GoodHit", "CelestialHit"], "equipments": [],
             "invocation": None}])
        program.wait_for_log("Entered state Playing", 20, start=mark)
        self.play_the_won_match(display, program, pointer, server, mark)
        self.record_memory(program, "after the first match")

        # The second match from home: Play now names the squad built.
        _, buttons = screens.wait_for_settled_picture(
            display, "home-again", lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im), 15)
        mark, sent = len(program.log()), len(server.requests())
        pointer.press(MIDDLE, (buttons[0][0] + buttons[0][1]) // 2)
        request = server.wait_for_request(match.wants_match(), 20, start=sent)
        self.assertEqual([h["name"] for h in request["FindOpponent"][2]], ["Zed"])
        program.wait_for_log("Entered state Playing", 20, start=mark)
        self.play_the_lost_match(display, program, pointer, server, mark)
        self.record_memory(program, "after the second match")

        self.assertEqual(screens.late_pipelines(program), [])
        pointer.window.key("Escape")
        self.assertEqual(program.wait_exit(15), 0)
        self.assertEqual(server.stop(), 0)

    def place_first(self, display, program, pointer, server, mark, name):
        """Our first turn: the empty board, then Zed placed on it; returns the empty board's picture."""
        pointer.move(*OFF_BOARD)
        program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
        empty, _ = screens.wait_for_settled_picture(display, name + "-board", match.our_turn_shown, 30)
        self.place(display, program, pointer, server, ZED, name)
        pointer.move(*OFF_BOARD)
        screens.wait_for_picture(display, name + "-zed-placed", lambda im: match.standing(empty, im, ZED), 20)
        return empty

    def play_the_won_match(self, display, program, pointer, server, mark):
        empty = self.place_first(display, program, pointer, server, mark, "first-match")

        # Selected by a press on his cell, then moved along the server's path.
        pointer.press(*match.cell_point(*ZED))
        pointer.move(*match.cell_point(*WALK[-1]))
        display.screenshot("zed-path")
        sent = len(server.requests())
        pointer.press(*match.cell_point(*WALK[-1]))
        server.wait_for_request(match.wants_move("m1", WALK[-1]), 10, start=sent)
        pointer.move(*OFF_BOARD)
        screens.wait_for_settled_picture(
            display, "zed-moved", lambda im: match.standing(empty, im, WALK[-1]) and not match.standing(empty, im, ZED),
            20)

        # Their turn: the banner, their two heroes placed, Zed hit; then ours again.
        mark = self.end_our_turn(display, program, pointer, server, "first-end-turn")
        program.wait_for_log("Turn banner: ENEMY TURN", 20, start=mark)
        program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
        before_cast, _ = screens.wait_for_settled_picture(
            display, "their-heroes", lambda im: match.standing(empty, im, BRUTE) and match.standing(empty, im, ROBIN)
            and match.our_turn_shown(im), 30)

        # The first ability, armed by key, cast on Brute: its spell plays, Brute falls.
        self.cast(display, pointer, server, "m1", 1, BRUTE, (7, 7), before_cast, "GoodHit", "zed-reach")
        pointer.move(*OFF_BOARD)
        screens.wait_for_picture(display, "brute-falls", lambda im: not match.standing(empty, im, BRUTE), 30)

        # Their turn: Robin kills Zed; ours again, and Zed's cooldown is gone.
        mark = self.end_our_turn(display, program, pointer, server, "second-end-turn")
        program.wait_for_log("Turn banner: YOUR TURN", 40, start=mark)
        screens.wait_for_picture(display, "zed-falls", lambda im: not match.standing(empty, im, WALK[-1]), 30)

        self.place(display, program, pointer, server, ZED_AGAIN, "zed-again")
        pointer.move(*OFF_BOARD)
        again, _ = screens.wait_for_picture(display, "zed-placed-again",
                                            lambda im: match.standing(empty, im, ZED_AGAIN), 20)

        # The second ability (the key twice) on Robin: the last enemy falls and the match is won.
        pointer.press(*match.cell_point(*ZED_AGAIN))
        mark = len(program.log())
        # (9, 10), two cells away: within the second ability's reach, not the first's.
        self.cast(display, pointer, server, "m2", 2, ROBIN, (9, 10), again, "CelestialHit", "zed-reach-again")
        pointer.move(60, 400)
        program.wait_for_log("Entered state GameOverVictory", 40, start=mark)
        screens.wait_for_picture(display, "victory",
                                 lambda im: match.end_title_shown(im, "victory"), 30)
        self.quit_home(display, program, pointer, "victory")

    def play_the_lost_match(self, display, program, pointer, server, mark):
        empty = self.place_first(display, program, pointer, server, mark, "second-match")
        mark = self.end_our_turn(display, program, pointer, server, "third-end-turn")
        program.wait_for_log("Turn banner: YOUR TURN", 40, start=mark)
        screens.wait_for_settled_picture(display, "second-brute", lambda im: match.standing(empty, im, BRUTE), 30)

        # The cogwheel's menu, Surrender; the server names them the winner.
        pointer.press(*match.COGWHEEL)
        screens.wait_for_picture(display, "parameters", match.menu_shown, 10)
        mark = len(program.log())
        sent = len(server.requests())
        pointer.press(*match.SURRENDER)
        server.wait_for_request(match.wants_surrender(), 10, start=sent)
        pointer.move(60, 400)
        program.wait_for_log("Entered state GameOverDefeat", 20, start=mark)
        screens.wait_for_picture(display, "defeat",
                                 lambda im: match.end_title_shown(im, "defeat"), 30)
        self.quit_home(display, program, pointer, "defeat")


def zed_of(pairing_id):
    """Our hero as the client sent it in the search whose answer names us `pairing_id`."""
    return {"$request": ["FindOpponent", 2, 0], "step": pairing_id["step"]}


if __name__ == "__main__":
    sys.exit(harness.run())
