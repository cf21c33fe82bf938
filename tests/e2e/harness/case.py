"""The base class of the end-to-end tests and their runner.

A test script defines E2ETestCase subclasses and ends with

    if __name__ == "__main__":
        sys.exit(harness.run())

The runner reads --program, --output-dir and --window-support, runs the tests
with unittest and exits 0 (all passed), 1 (a failure, or nothing ran) or 77
(something was skipped and nothing failed; CTest shows the test as skipped).
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import unittest

from . import frames, processes
from .display import Display
from .processes import HarnessError
from .program import Program, program_env
from .server import ServerProcess
from .user_data import RETURNING_PLAYER, PRODUCT_FOLDER

SKIP_RETURN_CODE = 77


class Config:
    program = None
    held_program = None
    output_dir = None
    window_support = False


class CaseTimeout(AssertionError):
    pass


_limit = None  # the running case's frames.WallLimit


def _on_alarm(_number, _frame):
    more_s = _limit.more_s() if _limit is not None else 0
    if more_s > 0:
        signal.alarm(more_s)
        return
    raise CaseTimeout("the test ran past its time limit")


def _restore_limit(limit, alarm_s):
    global _limit
    _limit = limit
    signal.alarm(alarm_s)


class E2ETestCase(unittest.TestCase):
    """Each test gets a fresh output folder (self.out); whatever it starts
    through the start_* methods is stopped after it, passed or failed."""

    time_limit_s = 45

    def setUp(self):
        root = Config.output_dir or os.path.join(tempfile.gettempdir(), "velmorin-e2e")
        self.out = os.path.join(root, "%s.%s" % (type(self).__name__, self._testMethodName))
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        signal.signal(signal.SIGALRM, _on_alarm)
        # Registered first, so it runs after every other cleanup; an outer
        # test's limit (a test running a test) comes back afterwards.
        global _limit
        outer = _limit
        _limit = frames.WallLimit(self.time_limit_s)
        self.addCleanup(_restore_limit, outer, signal.alarm(self.time_limit_s))

    @property
    def program_path(self):
        if not Config.program:
            self.fail("no --program given")
        return Config.program

    @property
    def held_program_path(self):
        """The game with the holds a case may ask for (see tests/e2e/program)."""
        if not Config.held_program:
            self.fail("no --held-program given")
        return Config.held_program

    def start_display(self, size="1280x720x24", background="black"):
        # Each display has its own folder: its cookie file and log are its own.
        self._displays = getattr(self, "_displays", 0) + 1
        folder = "display" if self._displays == 1 else "display-%d" % self._displays
        display = Display(os.path.join(self.out, folder), size, background)
        self.addCleanup(display.stop)
        return display.start()

    def start_server(self, script, timeout_s=None, name="server"):
        """The scripted server; it gives up after `timeout_s`, by default the longest the case may run."""
        if timeout_s is None:
            timeout_s = self.time_limit_s * frames.WALL_CAP_FACTOR
        server = ServerProcess(script, self.out, timeout_s, name)
        self.addCleanup(server.stop)
        return server.start()

    @property
    def user_data_dir(self):
        """The program's own folder of user data files."""
        return os.path.join(self.out, "config", PRODUCT_FOLDER)

    def start_program(self, args=(), display=None, log_filter="warn", env=None, name="program", path=None,
                      user_data=RETURNING_PLAYER):
        """Starts the program (or the executable at `path`); its user data
        folder is <out>/config, holding `user_data` (a harness.UserData; None:
        a new player's empty folder) when the program starts."""
        config_home = os.path.join(self.out, "config")
        os.makedirs(config_home, exist_ok=True)
        if user_data is not None:
            user_data.write(config_home)
        full_env = program_env(os.environ, config_home, log_filter,
                               display.env if display is not None else None, env)
        program = Program(path or self.program_path, args, full_env, self.out, name)
        self.addCleanup(program.stop)
        program.start()
        if display is not None:
            # Runs before the program is stopped: the screen as the test left it.
            self.addCleanup(_last_screenshot, display, program)
        return program

    def interrupt_battle(self, program, server, release_held=False):
        """The end of a battle case: no pipeline was built after loading, Ctrl+C
        ends the program with 130, and the server played its whole script (with
        `release_held`, first let past the step it holds, then waited for)."""
        from .screens import late_pipelines
        self.assertEqual(late_pipelines(program), [])
        if release_held:
            server.release()
        program.send_signal(signal.SIGINT)
        self.assertEqual(program.wait_exit(10), 130)
        self.assertEqual(server.wait_exit(10) if release_held else server.stop(), 0)


def _last_screenshot(display, program):
    if display.running and program.running:
        try:
            display.screenshot("last")
        except HarnessError as error:
            # Only a help for reading a failure; it must not fail a test itself.
            print("no last screenshot: %s" % error, file=sys.stderr)


def run(argv=None):
    parser = argparse.ArgumentParser(description="Runs end-to-end tests of velmorin.")
    parser.add_argument("--program", help="the velmorin executable")
    parser.add_argument("--held-program", help="the velmorin_e2e executable: the game with test holds")
    parser.add_argument("--output-dir", help="where each test writes its logs and screenshots")
    parser.add_argument("--window-support", choices=("on", "off"), default="off",
                        help="on: the program opens a window, so a missing window fails")
    args, rest = parser.parse_known_args(argv)
    Config.program = os.path.abspath(args.program) if args.program else None
    Config.held_program = os.path.abspath(args.held_program) if args.held_program else None
    Config.output_dir = os.path.abspath(args.output_dir) if args.output_dir else None
    Config.window_support = args.window_support == "on"
    processes.install_safety_net()
    main = unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest], exit=False)
    result = main.result
    print("output: %s" % (Config.output_dir or os.path.join(tempfile.gettempdir(), "velmorin-e2e")))
    if not result.wasSuccessful() or result.testsRun == 0:
        return 1
    if result.skipped:
        return SKIP_RETURN_CODE
    return 0
