"""Match making from the home screen: Play sends the squad to the server and
shows the turning circle, Cancel tells the server and returns home; and with
no server listening the game reaches its server-unavailable state."""

import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import frames, screens  # noqa: E402

TITLE = "Velmorin !"
SCREEN = (1280, 720)
SPINNER = 90  # px across


def four_buttons(image):
    buttons = screens.home_buttons(image)
    return buttons if len(buttons) == 4 else None


def cancel_button(image):
    """(top, bottom) of the Cancel button, 70 px tall, down a column inside it."""
    runs = image.column_runs(image.width // 2 - 100, screens.BUTTON, min_length=60)
    return runs[0] if len(runs) == 1 else None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class MatchMakingTest(harness.E2ETestCase):
    def start_home(self, port, display):
        program = self.start_program(["--port", str(port)], display=display)
        window = display.wait_for_window(TITLE, 20, program)
        program.wait_for_log("Home screen with", 30)
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        _, buttons = screens.wait_for_settled_picture(display, "home", four_buttons, 15)
        return program, window, buttons

    def test_play_searches_with_a_turning_circle_and_cancel_returns_home(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": [
            {"expect": {"FindOpponent": ["*", "*", [{"class": "Bowman"}, {"class": "Warrior"}]]}},
            {"expect": "CancelFindOpponent"},
        ]})
        program, window, buttons = self.start_home(server.port, display)
        middle = SCREEN[0] // 2
        window.click(middle, (buttons[0][0] + buttons[0][1]) // 2)

        request = server.wait_for_request("FindOpponent")["FindOpponent"]
        player_id, name, heroes = request
        self.assertRegex(player_id, r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
        self.assertEqual(name, player_id[:8])
        self.assertEqual([hero["class"] for hero in heroes], ["Bowman", "Warrior"])

        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        first, (cancel_top, cancel_bottom) = screens.wait_for_settled_picture(display, "match-making", cancel_button, 10)
        self.assertAlmostEqual(cancel_bottom - cancel_top, 67, delta=3)
        # Over the button: the text, and over it the circle, 36 px apart.
        label = screens.text_box(first, (middle - 100, cancel_top + 3, middle + 100, cancel_bottom - 3))
        self.assertIsNotNone(label)
        self.assertAlmostEqual(screens.centre(label)[0], middle, delta=3)
        text = screens.text_box(first, (0, cancel_top - 36 - 40, SCREEN[0], cancel_top - 20))
        self.assertIsNotNone(text)
        self.assertAlmostEqual(screens.centre(text)[0], middle, delta=4)
        self.assertGreater(text[2] - text[0], 200)
        circle_box = (middle - SPINNER // 2 - 4, text[1] - 36 - SPINNER - 4, middle + SPINNER // 2 + 4, text[1] - 32)
        arc = screens.text_box(first, circle_box, tolerance=8)
        self.assertIsNotNone(arc, "no bright quarter of the circle")

        # The circle turns: later pictures differ inside its box, and only the bright quarter moves.
        frames.settle(0.3)
        second = harness.read_png(display.screenshot("match-making-later"))
        left, top, right, bottom = circle_box
        changed = sum(1 for y in range(top, bottom) for x in range(left, right)
                      if first.pixel(x, y) != second.pixel(x, y))
        self.assertGreater(changed, 100)
        self.assertEqual(screens.text_box(second, (0, cancel_top - 36 - 40, SCREEN[0], cancel_top - 20)), text)

        log_mark = len(program.log())
        window.click(middle, (cancel_top + cancel_bottom) // 2)
        server.wait_for_request("CancelFindOpponent")
        display.mouse_move(SCREEN[0] - 1, SCREEN[1] // 2)
        program.wait_for_log("Home screen with", 10, start=log_mark)
        screens.wait_for_picture(display, "home-again", four_buttons, 10)
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        self.assertEqual(server.stop(), 0)

    def test_no_server_listening_leads_to_server_unavailable(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        port = free_port()
        program, window, buttons = self.start_home(port, display)
        window.click(SCREEN[0] // 2, (buttons[0][0] + buttons[0][1]) // 2)
        program.wait_for_log("The game server at 127.0.0.1:%d cannot be reached" % port, 15)
        display.screenshot("server-unavailable")
        self.assertEqual(screens.late_pipelines(program), [])
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)


if __name__ == "__main__":
    sys.exit(harness.run())
