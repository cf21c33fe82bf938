"""End-to-end test harness: a virtual display with real input, the program as
a process, and the scripted game server. See tests/e2e/README.md."""

from .case import E2ETestCase, SKIP_RETURN_CODE, Config, run
from .display import Display, Geometry, Window, XvfbMissing
from .images import near, read_png, srgb8
from .processes import HarnessError, poll_until
from .program import LogLine, Program, find_lavapipe_icd, parse_log_line, program_env
from . import screens
from .server import ServerProcess, matches
from .user_data import DUO, EMPTY_SQUAD, RETURNING_PLAYER, UserData

__all__ = ["E2ETestCase", "SKIP_RETURN_CODE", "Config", "run", "Display", "Geometry", "Window", "XvfbMissing",
           "read_png", "near", "srgb8", "HarnessError", "poll_until", "LogLine", "Program", "find_lavapipe_icd", "parse_log_line",
           "program_env", "ServerProcess", "matches", "DUO", "EMPTY_SQUAD", "RETURNING_PLAYER", "UserData", "screens"]
