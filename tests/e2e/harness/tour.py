"""The guided tour as a screenshot shows it: its panel in the top-right
corner (frame, title, buttons), the gold outline on the button it asks the
player to press, and its "Tutorial" file."""

import os
import time

from . import frames
from .images import near, read_png
from .processes import HarnessError, poll_until

BORDER = (184, 153, 82)          # the panel's gold frame
TITLE_GOLD = (242, 204, 120)     # the panel's title, and the outline on the button it asks for
BUTTON = (33, 36, 41)            # a panel button at rest
BUTTON_HOVERED = (51, 56, 64)
# The corner the panel stands in at 1280 x 720, with room around it.
CORNER = (820, 0, 1280, 460)
PANEL_LOG = "Showing the tutorial panel: "


def matching(image, wanted, box, tolerance):
    x0, y0, x1, y1 = box
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if near(image.pixel(x, y), wanted, tolerance)]


def frame_lines(points, least=60):
    """The points that lie on long rows or columns of their colour: the frame's edges, not the glints of the
    stage behind the panel."""
    rows, columns = {}, {}
    for x, y in points:
        rows[y] = rows.get(y, 0) + 1
        columns[x] = columns.get(x, 0) + 1
    return [(x, y) for x, y in points if rows[y] >= least or columns[x] >= least]


def joined(points, lines, reach=2):
    """The points joined, by gaps of at most `reach`, to the topmost of the
    lines: the panel's own frame, not a gold-framed card of the screen that
    reaches into the corner below it."""
    if not lines:
        return []
    seed = min(lines, key=lambda p: (p[1], p[0]))
    left = set(points)
    left.discard(seed)
    found, todo = [seed], [seed]
    while todo:
        x, y = todo.pop()
        for dx in range(-reach, reach + 1):
            for dy in range(-reach, reach + 1):
                if (x + dx, y + dy) in left:
                    left.discard((x + dx, y + dy))
                    found.append((x + dx, y + dy))
                    todo.append((x + dx, y + dy))
    return found


def filled_rows(points, least=40, run=6):
    """The points in unbroken runs of `run` along rows that hold at least
    `least` of them: a button's fill, not the grey edges of the glyphs around
    it or of what shows faintly through the panel."""
    rows = {}
    for x, y in points:
        rows.setdefault(y, []).append(x)
    kept = []
    for y, xs in rows.items():
        if len(xs) < least:
            continue
        xs.sort()
        start = 0
        for i in range(1, len(xs) + 1):
            if i == len(xs) or xs[i] != xs[i - 1] + 1:
                if i - start >= run:
                    kept.extend((x, y) for x in xs[start:i])
                start = i
    return kept


def extent(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


class Panel:
    """The panel as the screenshot shows it: its frame, its title (width and
    the shape of its glyphs) and its buttons, left to right."""

    def __init__(self, image, corner=CORNER):
        border = matching(image, BORDER, corner, 10)
        frame = frame_lines(joined(border, frame_lines(border)))
        self.present = len(frame) > 1000
        if not self.present:
            return
        self.box = extent(frame)
        x0, y0, x1, y1 = self.box
        inside = (x0 + 4, y0 + 4, x1 - 4, y1 - 4)
        title = matching(image, TITLE_GOLD, (inside[0], inside[1], inside[2], inside[1] + 50), 40)
        self.title_width = extent(title)[2] - extent(title)[0] if title else 0
        # The title's glyphs from the panel's corner: the same text draws the same shape.
        self.title_shape = frozenset((x - x0, y - y0) for x, y in title)
        fill = matching(image, BUTTON, inside, 3) + matching(image, BUTTON_HOVERED, inside, 3)
        middle = (x0 + x1) // 2
        sides = ([p for p in fill if p[0] < middle], [p for p in fill if p[0] >= middle])
        self.buttons = [extent(side) for side in (filled_rows(side) for side in sides) if len(side) > 200]

    def centre(self, index):
        x0, y0, x1, y1 = self.buttons[index]
        return (x0 + x1) // 2, (y0 + y1) // 2

    def shape(self):
        """What two screenshots of a settled panel agree on."""
        return (self.box, self.title_width, self.buttons)


def settled_panel(display, name, timeout_s=20):
    """The panel once two screenshots in a row agree (the buttons grow in)."""
    deadline = frames.Deadline(timeout_s)
    previous = None
    while not deadline.passed():
        panel = Panel(read_png(display.screenshot(name)))
        if panel.present and len(panel.buttons) > 0:
            if panel.shape() == previous:
                return panel
            previous = panel.shape()
        time.sleep(0.3)
    raise HarnessError("no settled tutorial panel in %s within %.0f s" % (name, timeout_s))


def wait_for_no_panel(display, name, timeout_s=5):
    if not poll_until(lambda: not Panel(read_png(display.screenshot(name))).present, timeout_s, interval_s=0.2):
        raise HarnessError("the tutorial panel is still shown in %s after %.0f s" % (name, timeout_s))


def panels_logged(program, start=0):
    """The titles of the panels the program showed, from log line `start` on."""
    return [line.message[len(PANEL_LOG):] for line in program.log()[start:]
            if line.level and line.message.startswith(PANEL_LOG)]


def outline_pixels(image, box, reach=8):
    """How many pixels of the tour's gold lie in the ring just outside the box
    (left, top, right, bottom) of a button: its outline stands 2 px off the
    button and is 3 px wide."""
    left, top, right, bottom = box
    outer = (max(left - reach, 0), max(top - reach, 0), min(right + reach, image.width), min(bottom + reach, image.height))
    return (image.count_near(TITLE_GOLD, outer, tolerance=40) -
            image.count_near(TITLE_GOLD, (left, top, right, bottom), tolerance=40))


def tutorial_file(user_data_dir):
    """The bytes of the tour's file, or None while there is none."""
    path = os.path.join(user_data_dir, "Tutorial")
    try:
        with open(path, "rb") as saved:
            return saved.read()
    except OSError:
        return None


def wait_for_tutorial_file(user_data_dir, content, timeout_s=5.0):
    if not poll_until(lambda: tutorial_file(user_data_dir) == content, timeout_s, interval_s=0.1):
        raise HarnessError("the Tutorial file holds %r, not %r" % (tutorial_file(user_data_dir), content))

