"""The guided tour walked whole by a new player, in one run of the program:
the welcome and how-to-play panels, Play outlined and pressed, the practice
battle found with the squad the server provides and won, home again with
Squads outlined, a squad created and named, a hero added and named, the
hero screen's three panels and Finish. A second start shows no tour.

At each screen: the log names the new panel's title, the panel's own pixels
show it (its title's glyphs change with the title, Next comes and goes), and
the button the tour asks for carries its gold outline."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import match, screens, tour  # noqa: E402
from harness.match import end_game, hero  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
MIDDLE = SCREEN[0] // 2
ASIDE = (SCREEN[0] - 1, SCREEN[1] // 2)      # right of every button of every screen the tour shows
CREATE_SQUAD = (MIDDLE, 50 + (600 - 3 * 150) // 2 + 2 * 150 + 10 + 65)  # under the two built-in squads
ADD_HERO = (MIDDLE, 320)                     # in an empty squad
ADD_HERO_PANEL_CLOSE = (MIDDLE, int(SCREEN[1] * 0.925) - 22)
FOURTH_CARD_TOP = (880, 74, 1105, 86)      # the top of the add-hero panel's fourth card, where the tour's panel stands
# Half the size of the box around a button's centre that holds its outline and no other button's.
HOME_BUTTON, CREATE_BUTTON, ADD_HERO_BUTTON = (150, 60), (250, 75), (130, 165)
UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")

PRACTICE_SQUAD = [hero("Warrior", "Recruit", abilities=["GoodHit"]), hero("Bowman", "Archer"), hero("Wizard", "Mage"),
                  hero("Doctor", "Medic"), hero("Troll", "Brute")]
TRAINER_SQUAD = [hero("Bowman", "Dummy")]


def outline_box(image, around):
    """The extent of the tour's gold outline inside the box `around`, or None:
    its pixels on long lines, as a frame's edges are."""
    points = tour.frame_lines(tour.matching(image, tour.TITLE_GOLD, around, 40), least=40)
    return tour.extent(points) if len(points) > 200 else None


def slug(title):
    return title.lower().replace(" ", "-")


def encloses(box, point):
    return box is not None and box[0] < point[0] < box[2] and box[1] < point[1] < box[3]


def region(point, half):
    """The part of the screen around a button's centre where its outline lies."""
    x, y = int(point[0]), int(point[1])
    return (max(x - half[0], 0), max(y - half[1], 0), min(x + half[0], SCREEN[0]), min(y + half[1], SCREEN[1]))


class TutorialTourTest(harness.E2ETestCase):
    # Two starts through loading, a practice battle and the squad and hero screens: every screen waits for its
    # panel to settle, at 100-1500 ms a frame on lavapipe under load.
    time_limit_s = 600

    def setUp(self):
        super().setUp()
        self.previous = None

    def panel(self, program, display, pointer, title, name, mark, buttons):
        """The panel titled `title` once logged from line `mark` on and settled on the screen, with `buttons`
        buttons (Skip, and Next where it has one); its title's glyphs differ from the previous panel's
        exactly when the title does."""
        program.wait_for_log(tour.PANEL_LOG + title, 30, start=mark)
        pointer.move(*ASIDE)
        panel = tour.settled_panel(display, "tour-" + name, 30)
        self.assertEqual(len(panel.buttons), buttons, "%s: the panel's buttons" % title)
        self.assertGreater(panel.title_width, 60, "%s: no title drawn" % title)
        if self.previous is not None:
            old_title, old = self.previous
            if old_title == title:
                self.assertEqual(panel.title_shape, old.title_shape, "%s: the same title drew differently" % title)
            else:
                self.assertNotEqual(panel.title_shape, old.title_shape, "%s: the title did not change" % title)
        self.previous = (title, panel)
        return panel

    def press_next(self, program, pointer, panel):
        mark = len(program.log())
        pointer.press(*panel.centre(1))
        return mark

    def home_buttons(self, display, name):
        """The four home buttons as (left, top, right, bottom), once laid out."""
        _, runs = screens.wait_for_settled_picture(
            display, name, lambda im: len(screens.home_buttons(im)) == 4 and screens.home_buttons(im), 20)
        return [(MIDDLE - 125, top, MIDDLE + 125, bottom + 1) for top, bottom in runs]

    def assert_outlined(self, display, name, point, others=(), half=HOME_BUTTON):
        """The tour's outline around the button at `point` (within `half` of it across and up), and none
        around the others."""
        image, box = screens.wait_for_picture(display, name, lambda im: outline_box(im, region(point, half)), 15)
        self.assertTrue(encloses(box, point), "%s: the outline %r is not around %r" % (name, box, point))
        for other in others:
            self.assertIsNone(outline_box(image, region(other, half)), "%s: %r is outlined too" % (name, other))
        return box

    def practice_squad_shown(self, program, display, pointer):
        """The add-hero panel lists the five heroes the server provided: the tour's panel steps aside for it,
        so the fourth card, in the corner the panel holds, shows whole; Close shuts it and the panel is back."""
        pointer.move(MIDDLE, SCREEN[1] - 5)
        _, button = screens.wait_for_settled_picture(display, "tour-practice-turn", match.add_hero_button, 30)
        mark = len(program.log())
        pointer.press(*button)
        program.wait_for_log("Opening the add-hero panel", 10, start=mark)
        pointer.move(MIDDLE, 20)
        image, _ = screens.wait_for_settled_picture(
            display, "tour-practice-squad", lambda im: match.add_hero_card(im) and not tour.Panel(im).present, 30)
        self.assertGreater(image.count_near(match.CARD_GOLD, FOURTH_CARD_TOP, tolerance=30), 400,
                           "the fourth card is not shown whole")
        pointer.press(*ADD_HERO_PANEL_CLOSE)
        screens.wait_for_settled_picture(display, "tour-practice-squad-closed",
                                         lambda im: not match.add_hero_panel_open(im), 30)
        tour.settled_panel(display, "tour-practice-again", 30)

    def create_and_name(self, program, display, pointer, mark, titles, what, button, half, name):
        """A screen's two panels, the second outlining the create `button` (an empty outline before); the
        button pressed, the name screen's panel, `name` typed and Enter. Returns the log mark of Enter."""
        read, create = titles
        first = self.panel(program, display, pointer, read, slug(read), mark, 2)
        before = harness.read_png(display.screenshot("tour-%s-not-outlined" % what))
        self.assertIsNone(outline_box(before, region(button, half)), "%s: outlined too soon" % read)
        mark = self.press_next(program, pointer, first)
        self.panel(program, display, pointer, create, slug(create), mark, 1)
        self.assert_outlined(display, "tour-%s-outlined" % what, button, half=half)
        mark = len(program.log())
        pointer.press(*button)
        program.wait_for_log("Entered state InputText", 10, start=mark)
        self.panel(program, display, pointer, "Choose a name", what + "-name", mark, 1)
        display.type_text(name)
        mark = len(program.log())
        pointer.window.key("Return")
        return mark

    def test_a_new_player_walks_the_tour_to_its_end(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        game = match.Match()
        game.practice(PRACTICE_SQUAD, TRAINER_SQUAD, gold=3000, hold=True)
        game.board(16, 16, note="the practice board")
        game.send(end_game(game.me), note="the practice battle is won")
        game.client_closes("the client leaves the practice battle")
        server = self.start_server(game.script())

        frames = os.path.join(self.out, "frames.log")
        program = self.start_program(["--port", server.port], display=display, log_filter="info",
                                     env=match.Pointer.env(frames), user_data=None)
        pointer = match.Pointer(display.wait_for_window(TITLE, 20, program), frames)
        program.wait_for_log("Home screen with 2 squads", 30)

        # Home: welcome, how to play, then the first battle with Play outlined.
        welcome = self.panel(program, display, pointer, "Welcome to Velmorin", "welcome", 0, 2)
        play, squads = self.home_buttons(display, "home")[:2]
        play_centre, squads_centre = screens.centre(play), screens.centre(squads)
        self.assertIsNone(outline_box(harness.read_png(display.screenshot("home")), region(play_centre, HOME_BUTTON)))
        mark = self.press_next(program, pointer, welcome)
        how_to_play = self.panel(program, display, pointer, "How to play", "how-to-play", mark, 2)
        mark = self.press_next(program, pointer, how_to_play)
        self.panel(program, display, pointer, "Your first battle", "first-battle", mark, 1)
        box = self.assert_outlined(display, "tour-play-outlined", play_centre, [squads_centre])
        self.assertLessEqual(abs((box[2] - box[0]) - (250 + 2 * 5)), 4, "the outline is not 2 px off Play")
        self.assertIsNone(tour.tutorial_file(self.user_data_dir), "the tour wrote its file before its end")

        # Play: the practice search carries our id alone, whatever the squads.
        mark = len(program.log())
        pointer.press(*play_centre)
        request = server.wait_for_request(match.wants_practice(), 20)
        self.assertRegex(request["StartTutorial"], UUID)
        self.assertEqual([r for r in server.requests() if "FindOpponent" in r], [])
        program.wait_for_log("Entered state MatchMaking", 10, start=mark)
        self.panel(program, display, pointer, "Preparing your battle", "preparing", mark, 1)
        server.release()

        # The practice battle: the server's squad is ours; Next, then the win.
        program.wait_for_log("Entered state Playing", 30, start=mark)
        practice = self.panel(program, display, pointer, "Practice battle", "practice", mark, 2)
        program.wait_for_log("Turn banner: YOUR TURN", 30, start=mark)
        self.practice_squad_shown(program, display, pointer)
        mark = self.press_next(program, pointer, practice)
        self.panel(program, display, pointer, "Practice battle", "practice-under-way", mark, 1)
        mark = len(program.log())
        server.release()
        program.wait_for_log("Entered state GameOverVictory", 30, start=mark)
        self.panel(program, display, pointer, "Battle complete", "battle-complete", mark, 1)
        screens.wait_for_picture(display, "tour-victory", lambda im: match.end_title_shown(im, "victory"), 30)
        screens.wait_for_settled_picture(display, "tour-victory-quit", match.quit_shown, 30)
        mark = len(program.log())
        pointer.press(*match.QUIT)

        # Home again: Squads outlined, Play no longer.
        program.wait_for_log("Home screen with 2 squads", 20, start=mark)
        self.panel(program, display, pointer, "Build your squad", "build-your-squad", mark, 1)
        self.home_buttons(display, "home-again")
        self.assert_outlined(display, "tour-squads-outlined", squads_centre, [play_centre])

        # Squads: the panel read, then Create squad outlined and pressed, and the squad named.
        mark = len(program.log())
        pointer.press(*squads_centre)
        program.wait_for_log("Squads screen with 2 squads", 10, start=mark)
        mark = self.create_and_name(program, display, pointer, mark, ("Your squads", "Create a squad"),
                                    "squad", CREATE_SQUAD, CREATE_BUTTON, "Tour")

        # The new squad: its panel read, then Add hero outlined and pressed, and the hero named.
        program.wait_for_log("Squad edition of Tour with 0 heroes", 10, start=mark)
        mark = self.create_and_name(program, display, pointer, mark, ("Your team", "Create a hero"),
                                    "hero", ADD_HERO, ADD_HERO_BUTTON, "Ada")

        # The hero: class, abilities, equipment, and Finish ends the tour.
        program.wait_for_log("Hero edition of Ada with 0 abilities", 10, start=mark)
        choose_class = self.panel(program, display, pointer, "Choose a class", "choose-a-class", mark, 2)
        mark = self.press_next(program, pointer, choose_class)
        abilities = self.panel(program, display, pointer, "Choose abilities", "choose-abilities", mark, 2)
        mark = self.press_next(program, pointer, abilities)
        equip = self.panel(program, display, pointer, "Equip your hero", "equip-your-hero", mark, 2)
        next_width = abilities.buttons[1][2] - abilities.buttons[1][0]
        self.assertGreater(equip.buttons[1][2] - equip.buttons[1][0], next_width + 4, "Next is not Finish")
        mark = self.press_next(program, pointer, equip)
        tour.wait_for_no_panel(display, "tour-finished", 10)
        tour.wait_for_tutorial_file(self.user_data_dir, b"done")
        self.assertEqual(tour.panels_logged(program, mark), [])
        self.assertEqual(screens.late_pipelines(program), [])
        pointer.window.key("Escape")
        self.assertEqual(program.wait_exit(15), 0)
        self.assertEqual(server.stop(), 0)

        # A second start on the files left: no tour, not even for a frame.
        program = self.start_program(["--port", server.port], display=display, log_filter="info",
                                     name="program-again", user_data=None)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Tutorial at stage 15 in Home", 30)
        self.home_buttons(display, "tour-after-finish")
        self.assertFalse(tour.Panel(harness.read_png(display.screenshot("tour-after-finish"))).present)
        self.assertEqual(tour.panels_logged(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(15), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
