"""The program's window: titled "Velmorin !", covering the whole screen, and
Escape ends the program through its normal shutdown.

Until the program opens a window this test is skipped: it is built with
--window-support off (CMake option VELMORIN_E2E_WINDOW) and, when no window
appears, says so and skips. With the option on, a missing window fails."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402

TITLE = "Velmorin !"
# An unusual size, so that a window of a fixed default size cannot pass.
SCREEN = (1152, 648)
WINDOW_TIMEOUT_S = 20
NO_WINDOW_SUPPORT_WAIT_S = 5


class WindowTest(harness.E2ETestCase):
    def test_full_screen_window_that_escape_closes(self):
        display = self.start_display("%dx%dx24" % SCREEN)
        server = self.start_server({"steps": []})
        program = self.start_program(["--port", server.port], display=display)
        program.wait_for_log("Starting client !")
        try:
            window = display.wait_for_window(
                TITLE, WINDOW_TIMEOUT_S if harness.Config.window_support else NO_WINDOW_SUPPORT_WAIT_S, program)
        except harness.HarnessError as error:
            if harness.Config.window_support or not program.running:
                raise
            self.assertEqual(program.stop(), 130, "the program did not end cleanly on an interrupt")
            self.skipTest("the program has no window yet (VELMORIN_E2E_WINDOW is OFF): %s" % error)
        if not harness.Config.window_support:
            print("\nA window appeared: turn VELMORIN_E2E_WINDOW on.", file=sys.stderr)

        self.assertEqual(window.title(), TITLE)
        self.assertEqual(window.geometry(), harness.Geometry(0, 0, *SCREEN))
        self.assertEqual(window.border_width(), 0)
        display.screenshot("window")

        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)
        messages = program.messages("velmorin")
        self.assertNotIn("Ctrl+C received, bye dear friend...", messages)
        farewell = [m for m in messages if m in ("See you later little POS !", "Bye dear friend...")]
        self.assertEqual(farewell, ["See you later little POS !", "Bye dear friend..."])
        self.assertEqual(display.find_windows(TITLE), [])


if __name__ == "__main__":
    sys.exit(harness.run())
