"""A whole match as the scripted server plays it, composed from the game
server's messages so that a test reads as the match it plays:

    game = match.Match()
    game.find_opponent(gold=5000)
    game.board(16, 16)
    game.on(match.wants_spawn(0, (3, 2)), match.spawn(zed, "m1", (3, 2)))
    game.on(match.wants_end_turn(), match.end_turn(match.OPPONENT_ID))
    server = self.start_server(game.script(), timeout_s=...)

The message forms of pairing, board, spawns and turns are battle.py's; this
adds the rest of what the server says (moves, abilities and their changes,
gold, summons, the closing border, the end of the match), the patterns of
what the client asks, and the steps that hold them together."""

from . import battle
from .images import srgb8
from .processes import HarnessError, poll_until
from .battle import OPPONENT_ID, board, death, end_turn, hero, player, spawn  # noqa: F401  (part of the library)


def cell(i, j):
    return {"i": i, "j": j}


def echo(*path, step=None):
    """The part of the request a step matched, at `path` from the request's top."""
    reference = {"$request": list(path)}
    if step is not None:
        reference["step"] = step
    return reference


# --- What the server says -----------------------------------------------------------

def move(character_id, path, movement=None, changes=(), skip_record=False):
    """The character walks `path`, (i, j) cells in walking order; `movement` is
    what the walk cost (its length by default)."""
    return {"MoveCharacter": [character_id, [cell(i, j) for i, j in path],
                              len(path) if movement is None else movement, list(changes), skip_record]}


def ability(caster_id, ability_id, target, character_changes=(), cell_changes=()):
    """`caster_id` used `ability_id` on the (i, j) target; the changes it made."""
    return {"Ability": [caster_id, ability_id, cell(*target) if isinstance(target, tuple) else target,
                        list(character_changes), list(cell_changes)]}


def cast_as_asked(character_changes=(), cell_changes=()):
    """The answer to the client's own Ability request: the cast it asked for,
    with what it did."""
    return ability(echo("Ability", 0), echo("Ability", 1), echo("Ability", 2), character_changes, cell_changes)


def received(character_id, effect):
    """A change: `character_id` now carries `effect` (a damage, a heal, a lasting state)."""
    return {"NewAbilityEffectReceived": [character_id, effect]}


def lost_effect(character_id, effect):
    return {"RemoveAbilityEffectReceived": [character_id, effect]}


def damage(character_id, amount):
    return received(character_id, {"Damage": amount})


def heal(character_id, amount):
    return received(character_id, {"Heal": amount})


def position(character_id, target):
    """A change: `character_id` now stands on the (i, j) target."""
    return {"Position": [character_id, cell(*target)]}


def cell_effect(target, effect):
    """A cell change: the (i, j) cell now carries `effect`."""
    return {"NewAbilityEffectReceived": [cell(*target), effect]}


def player_gold(player_id, gold):
    return {"PlayerGold": [player_id, gold]}


def cooldown_cancelled(player_id, hero_index):
    return {"HeroCooldownCancelled": [player_id, hero_index]}


def summon(hero_value, character_id, target, effects=()):
    return {"SpawnInvocation": [hero_value, character_id, cell(*target), list(effects)]}


def closing_border(ring, cell_changes=()):
    return {"ClosingBorder": [ring, list(cell_changes)]}


def end_game(winner_id):
    return {"EndGame": winner_id}


def end_game_with_death(winner_id, character_id):
    return {"EndGameWithDeath": [winner_id, character_id]}


# --- What the client asks -----------------------------------------------------------

def wants_match():
    return {"FindOpponent": ["*", "*", "*"]}


def wants_practice():
    """The tour's practice battle: our player id alone."""
    return {"StartTutorial": "*"}


def wants_board():
    return "NewBoard"


def wants_spawn(hero_index="*", target=None):
    return {"SpawnCharacter": [hero_index, "*" if target is None else cell(*target)]}


def wants_move(character_id="*", target=None):
    return {"MoveCharacter": [character_id, "*" if target is None else cell(*target)]}


def wants_ability(caster_id="*", ability_id="*", target=None):
    return {"Ability": [caster_id, ability_id, "*" if target is None else cell(*target)]}


def wants_end_turn():
    return "EndTurn"


def wants_surrender():
    return "Surrender"


# --- The steps --------------------------------------------------------------------

class Match:
    """The server's side of one run, step by step: one or more matches, each
    from the client's FindOpponent to the end of its connection."""

    def __init__(self):
        self.steps = []
        self._pairing_step = None
        self._me = None

    @property
    def me(self):
        """Our player id, as the client gave it in the latest match's search."""
        if self._pairing_step is None:
            raise ValueError("no match found yet: call find_opponent first")
        return self._me or battle.my_id(self._pairing_step)

    def _add(self, step, note):
        if note:
            step["note"] = note
        self.steps.append(step)
        return len(self.steps) - 1

    def find_opponent(self, me_first=True, gold=0, gold_increment=0, opponent_squad=(), opponent_gold=0,
                      opponent_name="Rival", note="the match is found"):
        """Answers the client's search: us with the squad it sent, and the opponent.
        The player of order 0 plays first."""
        index = len(self.steps)
        me = player(battle.my_id(index), "me", 0 if me_first else 1, gold=gold, gold_increment=gold_increment)
        me["squad"] = echo("FindOpponent", 2, step=index)
        them = player(OPPONENT_ID, opponent_name, 1 if me_first else 0, squad=opponent_squad, gold=opponent_gold,
                      gold_increment=gold_increment)
        self._pairing_step = self._add({"expect": wants_match(), "send": [{"FindOpponent": [me, them]}]}, note)
        self._me = None
        return self._pairing_step

    def practice(self, squad, opponent_squad=(), gold=0, opponent_name="Trainer", hold=False,
                 note="the practice battle is found"):
        """Answers the tour's StartTutorial as the server does a search: us with
        the practice squad the server provides, first to play, and the training
        opponent (after the test's release when `hold`)."""
        index = len(self.steps)
        me_id = echo("StartTutorial", step=index)
        me = player(me_id, "me", 0, squad=squad, gold=gold)
        them = player(OPPONENT_ID, opponent_name, 1, squad=opponent_squad, gold=gold)
        step = {"expect": wants_practice(), "send": [{"FindOpponent": [me, them]}]}
        if hold:
            step["hold"] = True
        self._pairing_step = self._add(step, note)
        self._me = me_id
        return self._pairing_step

    def board(self, rows=16, cells=16, forbidden=(), then=(), note="the board"):
        """Answers the battle's NewBoard, followed by `then`."""
        return self._add({"expect": wants_board(), "send": [board(rows, cells, forbidden)] + list(then)}, note)

    def on(self, request, *messages, note=None, hold=False, close=False):
        """Once the client asks `request`: (after the test's release when `hold`) these messages."""
        step = {"expect": request, "send": list(messages)}
        if hold:
            step["hold"] = True
        if close:
            step["close"] = True
        return self._add(step, note)

    def send(self, *messages, note=None, hold=True):
        """These messages, after the test's release unless `hold` is False."""
        step = {"send": list(messages)}
        if hold:
            step["hold"] = True
        return self._add(step, note)

    def raw(self, data, request=None, note=None, hold=False):
        """Bytes as they are (text or bytes), once the client asks `request` if given."""
        step = {"raw_hex": data.hex()} if isinstance(data, bytes) else {"raw": data}
        if request is not None:
            step["expect"] = request
        if hold:
            step["hold"] = True
        return self._add(step, note)

    def wait(self, note=None):
        """Nothing more until the test's release."""
        return self._add({"hold": True}, note)

    def close(self, request=None, note=None):
        """The server drops the connection (once the client asks `request`, if given)."""
        step = {"close": True}
        if request is not None:
            step["expect"] = request
        return self._add(step, note)

    def client_closes(self, note="the client leaves the match"):
        return self._add({"expect_close": True}, note)

    def script(self, rules=()):
        return {"steps": [dict(step) for step in self.steps], "rules": list(rules)}


# --- What the player sees of a match (1280 x 720) ------------------------------------

END_TURN = (1190, 692)
COGWHEEL = (1252, 692)
SURRENDER = (1228, 647)
QUIT = (640, 500)                  # the end screen's Quit button
CARD_GREEN = (12, 61, 24)          # our player card while the turn is ours
CARD_GOLD = (184, 153, 82)         # the gold frame of a hero card
PANEL_BUTTON = (33, 36, 41)        # an interface button at rest
TEXT = (229, 232, 235)             # the interface's light texts
_END_TURN_LABEL = (1100, 678, 1228, 706)
_MENU = (1190, 600, 1266, 660)
_QUIT_BOX = (590, 484, 690, 516)
_CLOSE_BOX = (566, 614, 766, 646)
# The end screen's title and its shadow (drawn only there), and the band they stand in.
END_TITLES = {
    "victory": (srgb8(1.0, 0.95, 0.7), srgb8(0.9, 0.6, 0.05)),
    "defeat": (srgb8(1.0, 0.8, 0.78), srgb8(0.8, 0.05, 0.05)),
}
END_TITLE_BOX = (200, 250, 1080, 390)


def _near(pixel, colour, tolerance):
    return all(abs(p - c) <= tolerance for p, c in zip(pixel[:3], colour))


def cell_point(i, j, height=0.0):
    """The window pixel over cell (i, j) of the first player's board, as ints for a click."""
    x, y = battle.on_screen(i, j, height)
    return int(round(x)), int(round(y))


def _patch(image, point, reach):
    cx, cy = point
    pixels = [image.pixel(x, y)[:3] for y in range(cy - reach, cy + reach + 1) for x in range(cx - reach, cx + reach + 1)]
    return tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3))


def changed_pixels(before, image, point, reach):
    """How many pixels of the square around `point` differ clearly between the two pictures."""
    cx, cy = point
    return sum(1 for y in range(cy - reach, cy + reach + 1) for x in range(cx - reach, cx + reach + 1)
               if sum(abs(a - b) for a, b in zip(before.pixel(x, y)[:3], image.pixel(x, y)[:3])) > 60)


def standing(empty, image, target):
    """Whether a character stands on the (i, j) target: much of its body, at
    about half a cell's height over the cell, differs from the empty board."""
    return changed_pixels(empty, image, cell_point(*target, height=0.9), 6) > 40


def reach_shown(before, image, target):
    """Whether the (i, j) target's tile has turned to the reach's blue."""
    point = cell_point(*target)
    was, now = _patch(before, point, 4), _patch(image, point, 4)
    return now[2] - now[0] > was[2] - was[0] + 10


def add_hero_button(image):
    """The centre of the add-hero button on our green card, or None."""
    card = [(x, y) for y in range(0, 140) for x in range(0, 460) if _near(image.pixel(x, y), CARD_GREEN, 6)]
    if len(card) < 2000:
        return None
    left, right = min(x for x, _ in card), max(x for x, _ in card)
    top, bottom = min(y for _, y in card), max(y for _, y in card)
    grey = [(x, y) for y in range(top, bottom) for x in range(left, right)
            if _near(image.pixel(x, y), PANEL_BUTTON, 6)]
    if len(grey) < 200:
        return None
    return (sum(x for x, _ in grey) // len(grey), sum(y for _, y in grey) // len(grey))


def add_hero_panel_open(image):
    """The add-hero panel's Close button shows at the bottom of the screen."""
    return image.count_near(PANEL_BUTTON, _CLOSE_BOX, tolerance=8) > 3000


def add_hero_card(image):
    """The centre of the first hero card of the open add-hero panel (its gold
    frame, top left of the list), or None while no card shows."""
    if not add_hero_panel_open(image):
        return None
    points = [(x, y) for y in range(60, image.height - 80, 2) for x in range(60, image.width - 60, 2)
              if _near(image.pixel(x, y), CARD_GOLD, 30)]
    if len(points) < 150:
        return None
    left, top = min(x for x, _ in points), min(y for _, y in points)
    # The first card: the frame pixels within a card's size of the top-left corner.
    first = [(x, y) for x, y in points if x - left < 260 and y - top < 360]
    right, bottom = max(x for x, _ in first), max(y for _, y in first)
    return (left + right) // 2, (top + bottom) // 2


def our_turn_shown(image):
    """Our card is green and the turn banner has gone from the board's middle."""
    return image.count_near(CARD_GREEN, (0, 0, 460, 140), tolerance=6) > 2000


def _label_columns(image, box):
    left, top, right, bottom = box
    return sum(1 for x in range(left, right)
               if sum(1 for y in range(top, bottom) if _near(image.pixel(x, y), TEXT, 50)) >= 2)


def end_turn_shown(image):
    """End turn's label stands left of the cogwheel."""
    return _label_columns(image, _END_TURN_LABEL) > 15


def menu_shown(image):
    """The cogwheel's menu shows its two entries."""
    return _label_columns(image, _MENU) > 15


def quit_shown(image):
    """The end screen's Quit button has appeared."""
    return image.count_near(PANEL_BUTTON, _QUIT_BOX, tolerance=10) > 1500


class Pointer:
    """Presses as a player does: the pointer rests on its target for a frame
    before the button goes down and after it comes up (a move and a press read
    in one frame are hit-tested where the pointer was). Frames are counted in
    the program's frame log: start it with env=Pointer.env(path)."""

    def __init__(self, window, frame_log):
        self.window = window
        self.frame_log = frame_log

    @staticmethod
    def env(frame_log):
        return {"VELMORIN_FRAME_LOG": frame_log}

    def frames(self):
        try:
            with open(self.frame_log, "rb") as log:
                return log.read().count(b"\n")
        except OSError:
            return 0

    def wait_frames(self, count=2, timeout_s=20.0):
        start = self.frames()
        if not poll_until(lambda: self.frames() >= start + count, timeout_s, interval_s=0.02):
            raise HarnessError("the program drew fewer than %d frames in %.0f s" % (count, timeout_s))

    def move(self, x, y):
        self.window.mouse_move(x, y)
        self.wait_frames()

    def press(self, x, y):
        self.move(x, y)
        self.window.click(x, y)
        self.wait_frames()


def memory_kb(program):
    """The program's resident memory now and at its peak, in KiB, from /proc."""
    figures = {}
    with open("/proc/%d/status" % program.pid) as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                figures[key] = int(value.split()[0])
    return figures


# The title's shadow is drawn 4 px below it.
END_TITLE_SHADOW_DROP = 4


def end_title_span(image, end):
    """(left, right) of the columns of the end screen's title of `end`, or None: a column counts where a pixel
    of the title's colour has its shadow's colour just below it, as the board's pale tiles never have."""
    title, shadow = END_TITLES[end]
    left, top, right, bottom = END_TITLE_BOX
    columns = []
    for x in range(left, right):
        for y in range(top, bottom - 1):
            if _near(image.pixel(x, y), title, 12) and any(
                    _near(image.pixel(x, below), shadow, 40)
                    for below in range(y + 1, min(bottom, y + END_TITLE_SHADOW_DROP + 3))):
                columns.append(x)
                break
    return (columns[0], columns[-1] + 1) if columns else None


def end_title_shown(image, end):
    """The end screen's title of `end` ("victory" or "defeat") with its shadow:
    the pale title alone can be met on the board's tiles, its shadow cannot."""
    title, shadow = END_TITLES[end]
    return (image.count_near(title, END_TITLE_BOX, tolerance=12) > 800 and
            image.count_near(shadow, END_TITLE_BOX, tolerance=40) > 150)
