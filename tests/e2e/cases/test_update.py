"""The update screen as a player meets it: a newer build is announced, its
download stops at 42 % and then breaks off; the screen shows the progress, then
the failure line with its Continue button, which a click takes on to loading.

Runs the test-only program velmorin_update_e2e (the game's own objects, looking
for updates at https://127.0.0.1 on the port its service got, trusting the
authority found beside it), in French, as a system whose language is French shows this screen."""

import argparse
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import harness  # noqa: E402
from harness import frames  # noqa: E402

SCREEN = (1280, 720)
TITLE = "Velmorin !"
OTHER_BUILD = "fedcba9876543210fedcba9876543210"
SIZE = 200000
SENT = SIZE * 42 // 100
BAR_WIDTH = 360

FILL = (184, 153, 82)       # sRGB (0.72, 0.6, 0.32)
TRACK = (11, 13, 17)        # sRGB (0.045, 0.05, 0.065)
BUTTON = (33, 36, 41)       # sRGB (0.13, 0.14, 0.16)
TEXT = (230, 232, 235)      # sRGB (0.9, 0.91, 0.92)

Options = argparse.Namespace(update_program=None)


def near(colour, target, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def runs(image, target, y, tolerance=6):
    """The columns of row y that hold the colour."""
    return [x for x in range(image.width) if near(image.pixel(x, y), target, tolerance)]


def find_rows(image, target, x_range, tolerance=6, min_run=20, y_range=None):
    """The rows where the colour spans at least `min_run` sampled columns in a row (text edges never do)."""
    found = []
    for y in (y_range if y_range is not None else range(image.height)):
        run = best = 0
        for x in x_range:
            run = run + 1 if near(image.pixel(x, y), target, tolerance) else 0
            best = max(best, run)
        if best >= min_run:
            found.append(y)
    return found


def continue_rows(image):
    """The Continue button's rows: below the bar, as the menu backdrop's gradient behind the screen can take
    the button's colour elsewhere."""
    fill = find_rows(image, FILL, range(SCREEN[0] // 2 - 200, SCREEN[0] // 2 + 200, 4))
    if not fill:
        return []
    return find_rows(image, BUTTON, range(SCREEN[0] // 2 - 100, SCREEN[0] // 2 + 100, 2), tolerance=3, min_run=10,
                     y_range=range(max(fill) + 1, image.height))


def text_rows(image, top, bottom):
    """(first column, last column) of the light text in each band of rows between top and bottom."""
    columns = []
    for y in range(top, bottom):
        hits = [x for x in range(0, image.width, 2) if near(image.pixel(x, y), TEXT, 40)]
        if hits:
            columns.append((hits[0], hits[-1]))
    return columns


def status_width(image, bar_top):
    """The width of the text line in the 45 rows above the bar (20 px apart, 22 px text)."""
    spans = text_rows(image, max(bar_top - 45, 0), bar_top)
    return max(r for _, r in spans) - min(l for l, _ in spans) if spans else 0


class UpdateServer:
    """update_server.py from the client's tests, on a port the system chose: the program is told it."""

    def __init__(self, out, routes):
        self.folder = os.path.join(out, "update-service")
        os.makedirs(self.folder, exist_ok=True)
        config = os.path.join(self.folder, "config.json")
        with open(config, "w") as f:
            json.dump({"routes": routes}, f)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                              "client", "tests", "game_state", "update", "update_server.py")
        self.log = open(os.path.join(self.folder, "server.log"), "w")
        self.process = subprocess.Popen(
            [sys.executable, script, "--dir", self.folder, "--config", config, "--port", "0"],
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.folder, "port")):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise harness.HarnessError("the update service did not start: see %s" % self.log.name)
            time.sleep(0.05)

    @property
    def env(self):
        """What tells the test program where the service listens."""
        with open(os.path.join(self.folder, "port")) as f:
            return {"VELMORIN_UPDATE_TEST_PORT": f.read().strip()}

    @property
    def ca(self):
        return os.path.join(self.folder, "ca.pem")

    def requests(self):
        with open(os.path.join(self.folder, "requests.log")) as f:
            return f.read().splitlines()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.log.close()


class UpdateScreenTest(harness.E2ETestCase):
    def wait_for_screen(self, display, name, accept, timeout_s=15):
        """Screenshots until `accept(image)` holds; returns the image."""
        deadline = frames.Deadline(timeout_s)
        while True:
            path = display.screenshot(name)
            image = harness.read_png(path)
            if accept(image) or deadline.passed():
                return image
            time.sleep(0.2)

    def test_progress_then_failure_then_continue(self):
        body = bytes(range(256)) * (SIZE // 256) + bytes(SIZE % 256)
        routes = {
            "/download/linux/manifest.json": {"body_hex": json.dumps({
                "build_id": OTHER_BUILD, "sha256": hashlib.sha256(body).hexdigest(), "size": SIZE}).encode().hex()},
            # 42 % of the file, a pause long enough to look at it, then the connection drops.
            "/download/linux/velmorin?build=" + OTHER_BUILD: {
                "body_hex": body[:SENT].hex(), "content_length": SIZE, "hold_ms": 6000},
        }
        service = UpdateServer(self.out, routes)
        self.addCleanup(service.stop)
        # The program trusts the authority it finds beside itself (a setting of its build).
        shutil.copyfile(service.ca, Options.update_program + ".ca.pem")

        # Loading reads this file and refuses it, which says that loading has begun.
        user_data = os.path.join(self.out, "config", "velmorin")
        os.makedirs(user_data)
        with open(os.path.join(user_data, "Settings"), "w") as f:
            f.write("not settings")

        display = self.start_display("%dx%dx24" % SCREEN)
        program = self.start_program([], display=display, path=Options.update_program,
                                     env={"LANG": "fr_FR.UTF-8", **service.env})
        window = display.wait_for_window(TITLE, 20, program)

        # Progress: the fill covers 42 % of the 360 px bar, the line reads in French.
        def shows_progress(image):
            rows = find_rows(image, FILL, range(SCREEN[0] // 2 - 200, SCREEN[0] // 2 + 200, 4))
            return bool(rows) and 140 <= len(runs(image, FILL, rows[len(rows) // 2])) <= 165
        progress = self.wait_for_screen(display, "update-progress", shows_progress)
        fill_rows = find_rows(progress, FILL, range(SCREEN[0] // 2 - 200, SCREEN[0] // 2 + 200, 4))
        self.assertTrue(fill_rows, "no progress fill on screen")
        middle = fill_rows[len(fill_rows) // 2]
        fill = runs(progress, FILL, middle)
        track = runs(progress, TRACK, middle, tolerance=3)
        self.assertAlmostEqual(len(fill), BAR_WIDTH * 0.42, delta=6)
        self.assertAlmostEqual(len(fill) + len(track), BAR_WIDTH, delta=6)
        self.assertLess(max(fill), min(track), "the fill starts at the bar's left end")
        self.assertAlmostEqual((min(fill) + max(track)) / 2, SCREEN[0] / 2, delta=4)
        self.assertLessEqual(len(fill_rows), 12, "the bar is 10 px high")
        # The status line just above the bar: "Téléchargement de la mise à jour : 42%".
        self.assertGreater(status_width(progress, min(fill_rows)), 420, "the status line is not the French progress line")
        self.assertFalse(continue_rows(progress), "the Continue button shows before a failure")

        # The cut-off download: the failure line and the Continue button, the bar stays at 42 %.
        program.wait_for_log("Could not update: Reading update: ", timeout_s=20)
        def shows_button(image):
            return bool(continue_rows(image))
        # The button grows in: pressed once two screenshots agree on it.
        seen = {}
        def settled_button(image):
            rows = continue_rows(image)
            settled = bool(rows) and rows == seen.get("rows")
            seen["rows"] = rows
            return settled
        failure = self.wait_for_screen(display, "update-failure", settled_button)
        button_rows = continue_rows(failure)
        self.assertTrue(button_rows, "no Continue button after the failure")
        # The column grew by the button: everything moved up, the bar kept its fill.
        fill_rows = find_rows(failure, FILL, range(SCREEN[0] // 2 - 200, SCREEN[0] // 2 + 200, 4))
        self.assertTrue(fill_rows, "the bar is gone")
        self.assertGreater(min(button_rows), max(fill_rows), "the button stands below the bar")
        self.assertAlmostEqual(len(runs(failure, FILL, fill_rows[len(fill_rows) // 2])), BAR_WIDTH * 0.42, delta=6)
        self.assertGreater(status_width(failure, min(fill_rows)), 760, "the status line is not the French failure line")
        label = text_rows(failure, min(button_rows), max(button_rows))
        self.assertTrue(label, "the button has no label")

        errors = [m for m in program.messages() if "Update failed: " in m or "Could not update: " in m]
        self.assertEqual(len(errors), 2, errors)
        self.assertEqual(service.requests(),
                         ["/download/linux/manifest.json", "/download/linux/velmorin?build=" + OTHER_BUILD])

        # Continue: on to loading, the update screen gone.
        button_y = (min(button_rows) + max(button_rows)) // 2
        window.click(SCREEN[0] // 2, button_y)
        program.wait_for_log("Entered state Loading", timeout_s=20)
        program.wait_for_log("Ignoring the invalid settings file", timeout_s=10)
        # The last update frame may stay on screen while loading's first frames work.
        after = self.wait_for_screen(display, "after-continue", lambda image: not shows_button(image))
        self.assertFalse(shows_button(after), "the Continue button is still there")
        window.key("Escape")
        self.assertEqual(program.wait_exit(10), 0)

    def test_an_interrupted_download_leaves_no_update_folder(self):
        """Escape or SIGTERM while the download stands at 42 %: the program ends, its partial file with it."""
        body = bytes(SIZE)
        service = UpdateServer(self.out, {
            "/download/linux/manifest.json": {"body_hex": json.dumps({
                "build_id": OTHER_BUILD, "sha256": hashlib.sha256(body).hexdigest(), "size": SIZE}).encode().hex()},
            "/download/linux/velmorin?build=" + OTHER_BUILD: {
                "body_hex": body[:SENT].hex(), "content_length": SIZE, "hold_ms": 120000},
        })
        self.addCleanup(service.stop)
        shutil.copyfile(service.ca, Options.update_program + ".ca.pem")
        display = self.start_display("%dx%dx24" % SCREEN)
        for way_out, code in (("Escape", 0), ("SIGTERM", 130)):
            with self.subTest(way_out):
                temp = os.path.join(self.out, "tmp-" + way_out)
                os.makedirs(temp)
                program = self.start_program([], display=display, path=Options.update_program, name=way_out,
                                             env={"TMPDIR": temp, **service.env})
                window = display.wait_for_window(TITLE, 20, program)
                # 42 % on screen: every byte sent is in the file (it is written before the progress is sent).
                def at_42(image):
                    rows = find_rows(image, FILL, range(SCREEN[0] // 2 - 200, SCREEN[0] // 2 + 200, 4))
                    return bool(rows) and 140 <= len(runs(image, FILL, rows[len(rows) // 2])) <= 165
                self.wait_for_screen(display, "downloading-" + way_out, at_42)
                folders = [f for f in os.listdir(temp) if f.startswith("velmorin-update-")]
                self.assertEqual(len(folders), 1, "the download has no folder of its own")
                self.assertEqual(os.path.getsize(os.path.join(temp, folders[0], "velmorin")), SENT)
                if way_out == "Escape":
                    window.key("Escape")
                else:
                    program.send_signal(signal.SIGTERM)
                self.assertEqual(program.wait_exit(10), code)
                self.assertEqual(os.listdir(temp), [], "the partial download stayed")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--update-program", required=True)
    Options, rest = parser.parse_known_args()
    sys.exit(harness.run(rest))
