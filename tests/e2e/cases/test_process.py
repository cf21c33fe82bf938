"""The program as the harness runs it: the command line's ways out, and a run
under the virtual display that an interrupt ends."""

import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402


class CommandLineTest(harness.E2ETestCase):
    def test_ways_out_of_the_command_line(self):
        # (arguments, exit code, stream and text it must hold)
        cases = [
            (["--help"], 0, "stdout", "La bagarre !!!"),
            (["--version"], 0, "stdout", "0.1.0"),
            (["--port", "7a"], 2, "stderr", "--port"),
        ]
        for index, (args, code, stream, text) in enumerate(cases):
            with self.subTest(args=args):
                program = self.start_program(args, name="run-%d" % index)
                # A wait for a line that never comes ends with the program,
                # not at its time-out.
                with self.assertRaisesRegex(harness.HarnessError, r"the program ended \(%d\)" % code):
                    program.wait_for_log("Starting client !", timeout_s=20)
                self.assertEqual(program.wait_exit(), code)
                output = program.stdout() if stream == "stdout" else "\n".join(l.text for l in program.log())
                self.assertIn(text, output)
                self.assertNotIn("Starting client !", program.messages())


class InterruptTest(harness.E2ETestCase):
    def test_interrupt_under_the_virtual_display(self):
        display = self.start_display("800x600x24")
        server = self.start_server({"steps": []})
        program = self.start_program(["--server-address", "127.0.0.1", "--port", server.port],
                                     display=display, log_filter="error")
        started = program.wait_for_log("Starting client !")
        # The program's own target logs at info even with the filter at error.
        self.assertEqual((started.level, started.target), ("INFO", "velmorin"))
        self.assertRegex(started.time, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertTrue(program.running)
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(), 130)
        messages = program.messages("velmorin")
        self.assertIn("Ctrl+C received, bye dear friend...", messages)
        self.assertNotIn("See you later little POS !", messages)
        self.assertNotIn("Bye dear friend...", messages)
        # Nothing is coloured when the log is not a terminal and the style is never.
        with open(os.path.join(self.out, "program.stderr.log"), encoding="utf-8") as f:
            logged = f.read()
        self.assertIn("Starting client !", logged)
        self.assertIsNone(re.search("\x1b\\[", logged))
        # Starting up asks nothing of the game server.
        self.assertEqual(server.events("connected"), [])


class StopTest(harness.E2ETestCase):
    """A stop is an exit: status 1, a message saying what and where, nothing
    written over the player's file; a failure to start never passes for success."""

    def test_a_refused_file_stops_the_program_and_stays_as_it_was(self):
        display = self.start_display("800x600x24")
        # (the file, what the program refuses, the refusal)
        cases = [
            ("SquadResource", b'{"squads":[],"selected":0,"edited":0,"hero_edited":0,',
             "Failed deserializing user squad file as SquadsResource.: "),
            ("KeyboardBindings", b'{"next_character":"keyd","previous_character":"Left","next_ability":"D",'
                                 b'"previous_ability":"Q","is_loaded":true}',
             "Failed deserializing keyboard bindings file as KeyboardBindingsResource.: "),
        ]
        os.makedirs(self.user_data_dir, exist_ok=True)
        for index, (key, content, refusal) in enumerate(cases):
            with self.subTest(file=key):
                path = os.path.join(self.user_data_dir, key)
                with open(path, "wb") as f:
                    f.write(content)
                program = self.start_program(display=display, name="refused-%d" % index,
                                             user_data=harness.UserData(squads=None))
                self.assertEqual(program.wait_exit(60), 1)
                stops = [l for l in program.log() if l.message.startswith(refusal)]
                self.assertEqual(len(stops), 1, "\n".join(l.text for l in program.log()[-10:]))
                self.assertEqual(stops[0].level, "ERROR")
                self.assertTrue(stops[0].message.endswith(". File left unchanged: " + os.path.abspath(path)),
                                stops[0].message)
                self.assertNotIn("Aborted", "\n".join(l.text for l in program.log()))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), content)
                os.remove(path)

    def test_no_graphics_device_is_a_failure(self):
        display = self.start_display("800x600x24")
        program = self.start_program(display=display, env={"VK_ICD_FILENAMES": os.path.join(self.out, "no-icd.json")})
        self.assertEqual(program.wait_exit(60), 1)
        self.assertTrue([l for l in program.log() if l.level == "ERROR" and l.target.startswith("engine::")],
                        "\n".join(l.text for l in program.log()[-10:]))


if __name__ == "__main__":
    sys.exit(harness.run())
