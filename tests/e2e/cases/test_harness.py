"""The harness itself, end to end: a virtual display answers real input and
gives screenshots, and whatever a test starts is gone after it, even when the
test fails."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import processes  # noqa: E402

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "x_probe.py")


class DisplayTest(harness.E2ETestCase):
    def test_a_display_of_the_asked_size_takes_input_and_screenshots(self):
        display = self.start_display("1024x600x24", background="weave")
        self.assertEqual(display.screen_size(), (1024, 600))
        display.mouse_move(100, 200)
        self.assertEqual(display.mouse_location(), (100, 200))
        display.click(700, 50)
        self.assertEqual(display.mouse_location(), (700, 50))
        # The same screen through every PNG row filter decodes the same, and as the capture's raw pixels.
        shots = [display.screenshot("weave-%d" % f, png_filter=f) for f in range(5)]
        first = harness.read_png(shots[0])
        self.assertEqual((first.width, first.height), (1024, 600))
        self.assertEqual(first.colours(), {(0, 0, 0), (255, 255, 255)})
        for shot in shots:
            self.assertEqual(harness.images.decode_png(shot)._rows, first._rows)
            self.assertEqual(harness.read_png(shot)._rows, first._rows)
        white = harness.read_png(self.start_display("320x200", background="white").screenshot())
        self.assertEqual(white.colours(), {(255, 255, 255)})

    def test_two_displays_do_not_share_a_number_or_a_cookie(self):
        first = self.start_display("320x200")
        second = self.start_display("640x480")
        self.assertNotEqual(first.name, second.name)
        self.assertEqual(second.screen_size(), (640, 480))
        # A client holding the first display's cookie is refused by the second.
        stranger = harness.Display(first.out_dir)
        stranger.name, stranger._auth = second.name, first._auth
        with self.assertRaisesRegex(harness.HarnessError, "Authorization required"):
            stranger.run("xdotool", "getdisplaygeometry")


class InputTest(harness.E2ETestCase):
    def test_real_input_reaches_a_window(self):
        display = self.start_display("640x480")
        probe = self.start_program([PROBE, "Harness probe", 40, 30, 300, 200, 3], display=display,
                                   name="probe", path=sys.executable)
        window = display.wait_for_window("Harness probe", 10, probe)
        self.assertEqual(window.title(), "Harness probe")
        self.assertEqual(window.geometry(), harness.Geometry(40, 30, 300, 200))
        self.assertEqual(window.border_width(), 3)
        probe.wait_for_log("ready")
        window.key("a", "Return")
        display.type_text("hi")
        # Coordinates inside the window, past its border, up to its last pixel.
        window.click(10, 20)
        window.click(299, 199, button=3)
        probe.wait_for_log("button 3")
        self.assertEqual(probe.messages()[1:], ["key a", "key Return", "key h", "key i",
                                                "button 1 at 10 20", "button 3 at 299 199"])
        window.key("Escape")
        self.assertEqual(probe.wait_exit(), 0)
        self.assertEqual(display.find_windows("Harness probe"), [])


class CleanupTest(harness.E2ETestCase):
    def test_everything_started_is_stopped_when_a_test_fails(self):
        started = {}

        class Failing(harness.E2ETestCase):
            def runTest(inner):
                display = inner.start_display("640x480")
                server = inner.start_server({"steps": [{"expect": "NewBoard"}]})
                program = inner.start_program(["--port", server.port], display=display)
                program.wait_for_log("Starting client !")
                started.update(display=display, server=server, program=program)
                inner.fail("on purpose")

        result = unittest.TestResult()
        Failing().run(result)
        if result.skipped:
            self.skipTest(result.skipped[0][1])
        self.assertEqual(len(result.failures), 1, result.errors)
        self.assertIn("on purpose", result.failures[0][1])
        self.assertFalse(started["display"].running)
        self.assertFalse(started["server"].running)
        self.assertFalse(started["program"].running)
        self.assertEqual(processes.running_children(), [])
        # The screen was kept from just before the program was stopped.
        self.assertTrue(os.path.exists(os.path.join(started["display"].out_dir, "last.png")))


if __name__ == "__main__":
    sys.exit(harness.run())
