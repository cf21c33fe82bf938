"""The menus as a player sees them: their colours, and where the home
screen's buttons and a node's text lie in a screenshot."""

from . import frames
from .images import read_png, srgb8
from .processes import HarnessError, poll_until

TEXT = srgb8(0.90, 0.91, 0.92)
BUTTON = srgb8(0.13, 0.14, 0.16)
BUTTON_HOVERED = srgb8(0.20, 0.22, 0.25)
BADGE = srgb8(0.25, 0.85, 0.25)
SEGMENT_LIT = srgb8(0.35, 0.75, 0.35)
SEGMENT_UNLIT = srgb8(0.20, 0.22, 0.25)

# Glyph edges blend into the background: only the glyphs' cores count.
TEXT_TOLERANCE = 24


def _wait_for_look(display, name, check, timeout_s):
    """Screenshots until check(image, frames drawn before it was taken) is true; returns (image, its result)."""
    seen = {}

    def look():
        drawn = frames.drawn()
        image = read_png(display.screenshot(name))
        seen["result"] = check(image, drawn)
        seen["image"] = image
        return seen["result"]

    if not poll_until(look, timeout_s, interval_s=0.2):
        raise HarnessError("the screen %r did not show what was awaited within %.0f s" % (name, timeout_s))
    return seen["image"], seen["result"]


def wait_for_picture(display, name, check, timeout_s=10.0):
    """Takes screenshots until check(image) is true; returns (image, what check gave)."""
    return _wait_for_look(display, name, lambda image, _: check(image), timeout_s)


# Screenshots this many frames apart show two different frames: the frame being drawn when the first was
# taken is at most the next one.
FRAMES_APART = 2


def wait_for_settled_picture(display, name, check, timeout_s=10.0):
    """Like wait_for_picture, but check must give the same result on two
    screenshots of different frames: buttons grow in, so sizes are read once
    they stop. On a slow machine several screenshots show one frame, so the
    second counts only once the program has drawn FRAMES_APART frames since
    the first (the frame log says), unless no program is watched."""
    first = {}

    def steady(image, drawn):
        result = check(image)
        if not result:
            first.clear()
            return None
        if first.get("result") != result:
            first.update(result=result, drawn=drawn)
            return None
        if drawn is not None and first["drawn"] is not None and drawn < first["drawn"] + FRAMES_APART:
            return None
        return result

    return _wait_for_look(display, name, steady, timeout_s)


def home_buttons(image, colour=BUTTON):
    """(top, bottom) of each full-size menu button down the column just inside
    their left edge (they are 250 px wide and centred)."""
    return image.column_runs(image.width // 2 - 115, colour, min_length=90)


def squads_list_shown(image, squads):
    """The left end of the squads screen's create button once `squads` rows stand above it. The list fills y 50
    to 650 with rows of 150 px and the button below them, centred as a block; the button is 450 px wide where
    the home screen's are 250, so the home screen's last frames, still shown when the squads screen's line is
    logged, never pass for it."""
    top = 50 + (600 - 150 * (squads + 1)) // 2 + 150 * squads + 10
    middle = image.width // 2
    return image.count_near(BUTTON, (middle - 215, top + 20, middle - 135, top + 110)) > 4000


def text_box(image, box, colour=TEXT, tolerance=TEXT_TOLERANCE):
    """(left, top, right, bottom) of the text-coloured pixels inside the box, or None."""
    left, top, right, bottom = box
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            pixel = image.pixel(x, y)
            if all(abs(p - c) <= tolerance for p, c in zip(pixel[:3], colour)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def centre(box):
    left, top, right, bottom = box
    return (left + right) / 2.0, (top + bottom) / 2.0



LATE_PIPELINE = "Pipeline built after loading: "


def late_pipelines(program):
    """The render pipelines the program built after loading, each a failure:
    every one is meant to be ready before Home."""
    return [m for m in program.messages() if m.startswith(LATE_PIPELINE)]


def play_from_home(display, window, program, screen=(1280, 720)):
    """From the program's start to the battle: waits for the home screen, presses
    Play, and returns once the Playing state is entered."""
    program.wait_for_log("Home screen with", 30)
    display.mouse_move(screen[0] - 1, screen[1] // 2)
    _, buttons = wait_for_settled_picture(
        display, "home", lambda im: len(home_buttons(im)) == 4 and home_buttons(im), 15)
    mark = len(program.log())
    window.click(screen[0] // 2, (buttons[0][0] + buttons[0][1]) // 2)
    program.wait_for_log("Entered state Playing", 20, start=mark)
    return mark
