"""The game server's battle messages as the scripted server sends them, in the
client's JSON forms, and the script steps that start a match."""

# The client's own id, echoed from the FindOpponent request that `step` matched.
def my_id(step=0):
    return {"$request": ["FindOpponent", 0], "step": step}


OPPONENT_ID = "opponent"


def player(player_id, name, order, squad=(), gold=0, gold_increment=0):
    return {"id": player_id, "name": name, "squad": list(squad), "gold": gold, "order": order,
            "current_gold_increment": gold_increment}


def hero(class_, name, abilities=(), equipments=()):
    return {"class": class_, "equipments": list(equipments), "abilities": list(abilities), "name": name}


def pairing(step=0, me_first=True, opponent_id=OPPONENT_ID, opponent_name="Rival"):
    """The answer to our FindOpponent: us and an opponent; the player of order 0
    has the first turn and the camera's near corner."""
    me = player(my_id(step), "me", 0 if me_first else 1)
    them = player(opponent_id, opponent_name, 1 if me_first else 0)
    return {"FindOpponent": [me, them]}


def warriors_opening(abilities=()):
    """Two warriors of ours against one of theirs: the warrior, and the script's first steps (the pairing,
    then the battle asking for its board)."""
    warrior = hero("Warrior", "", abilities=abilities)
    me = player(my_id(), "me", 0, squad=[warrior, warrior])
    them = player(OPPONENT_ID, "Rival", 1, squad=[warrior])
    return warrior, [
        {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [{"FindOpponent": [me, them]}], "note": "pairing"},
        {"expect": "NewBoard", "note": "the battle asks for its board"}]


def board(rows, cells, forbidden=()):
    """A board of `rows` rows of `cells` empty cells; `forbidden` (i, j) cells hold obstacles."""
    grid = [[{"Empty": []} for _ in range(cells)] for _ in range(rows)]
    for i, j in forbidden:
        grid[j][i] = "Forbidden"
    return {"Board": grid}


def spawn(hero_value, character_id, cell, gold=0, hero_index=0, changes=()):
    """A character of the player whose turn it is, at cell (i, j)."""
    i, j = cell
    return {"SpawnCharacter": [hero_value, character_id, {"i": i, "j": j}, gold, hero_index, list(changes)]}


def end_turn(player_id, gold=0, changes=()):
    """The turn goes to `player_id`; `changes` happened as the last one ended."""
    return {"EndTurn": [player_id, gold, list(changes)]}


def death(character_id):
    return {"Death": character_id}


def cell(i, j):
    return {"i": i, "j": j}


def move(character_id, path, changes=()):
    """The server walks `character_id` along `path`, a list of (i, j)."""
    return {"MoveCharacter": [character_id, [cell(i, j) for i, j in path], len(path), list(changes), False]}


def ability(caster_id, ability_name, target, changes=(), cell_changes=()):
    """The server's answer to an ability cast at `target` (i, j): what it does to
    characters and to cells."""
    return {"Ability": [caster_id, ability_name, cell(*target), list(changes), list(cell_changes)]}


def effect_on(character_id, effect):
    """A character change: `effect` (e.g. {"Damage": 12}) lands on the character."""
    return {"NewAbilityEffectReceived": [character_id, effect]}


def effect_at(position, effect):
    """A cell change: `effect` (e.g. {"Fog": {"ForTurnTimes": 2}}) lies on cell (i, j)."""
    return {"NewAbilityEffectReceived": [cell(*position), effect]}


def match_start_steps(step=0):
    """Steps from our FindOpponent to the client's NewBoard request, with us to play first."""
    return [
        {"expect": {"FindOpponent": ["*", "*", "*"]}, "send": [pairing(step)], "note": "pairing"},
        {"expect": "NewBoard", "note": "the battle asks for its board"},
    ]


# --- Where the battle camera shows a point of the board ----------------------------

_CAMERA_HEIGHT = 10.666667
_BOARD_CENTRE = (7.5, 0.0, 7.5)
_VIEW_MIN = (24.0, 18.666666)  # world units the orthographic view shows at least, across and up


def _sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def _dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _unit(a):
    length = _dot(a, a) ** 0.5
    return tuple(x / length for x in a)


def on_screen(i, j, height=0.0, screen=(1280, 720), local_order=0):
    """The pixel (x, y) where the board point above cell (i, j) at `height`
    shows: the camera looks from above the local player's corner at the
    board's centre."""
    corner = -0.5 if local_order == 0 else 15.5
    eye = (corner, _CAMERA_HEIGHT, corner)
    forward = _unit(_sub(_BOARD_CENTRE, eye))
    right = _unit(_cross(forward, (0.0, 1.0, 0.0)))
    up = _cross(right, forward)
    width, height_px = screen
    if width * _VIEW_MIN[1] > _VIEW_MIN[0] * height_px:
        pixels_per_unit = height_px / _VIEW_MIN[1]
    else:
        pixels_per_unit = width / _VIEW_MIN[0]
    offset = _sub((float(i), float(height), float(j)), _BOARD_CENTRE)
    return (width / 2.0 + pixels_per_unit * _dot(offset, right),
            height_px / 2.0 - pixels_per_unit * _dot(offset, up))


# --- What a screenshot shows on a cell ---------------------------------------------

def cell_colour(image, cell, reach=4):
    """Mean colour of a small square at the centre of cell (i, j)'s top."""
    cx, cy = (int(round(c)) for c in on_screen(*cell))
    pixels = [image.pixel(x, y)[:3]
              for x in range(cx - reach, cx + reach + 1) for y in range(cy - reach, cy + reach + 1)]
    return tuple(sum(p[k] for p in pixels) / len(pixels) for k in range(3))


def figure_change(before, after, cell, tolerance=30):
    """How many sampled pixels where a character on the cell shows (feet at its
    centre) differ between two screenshots."""
    x, y = on_screen(*cell)
    return sum(1 for py in range(int(y) - 44, int(y) + 4, 2) for px in range(int(x) - 12, int(x) + 13, 2)
               if max(abs(a - b) for a, b in zip(before.pixel(px, py)[:3], after.pixel(px, py)[:3])) > tolerance)


def tile_edges(image):
    """How much more the colour changes across cell borders than inside the cells, over the board:
    each cell's block shows its own pattern, so the board reads as a checker (about 1.8); under
    stacked terrains the cells are hidden and the colour flows on smoothly (about 1.0)."""
    def at(x, z):
        cx, cy = (int(round(c)) for c in on_screen(x, z))
        pixels = [image.pixel(px, py)[:3] for px in range(cx - 1, cx + 2) for py in range(cy - 1, cy + 2)]
        return [sum(p[k] for p in pixels) / len(pixels) for k in range(3)]

    def gap(a, b):
        return sum(abs(x - y) for x, y in zip(a, b))

    across = within = 0.0
    for j in range(2, 14, 2):
        for i in range(2, 13):
            across += gap(at(i + 0.3, j), at(i + 0.7, j))
            within += gap(at(i - 0.2, j), at(i + 0.2, j))
    return across / max(within, 1.0)


def green_disc(image, cell):
    """Pixels of the current character's green disc around a cell's centre."""
    x, y = on_screen(*cell)
    count = 0
    for py in range(int(y) - 10, int(y) + 12):
        for px in range(int(x) - 22, int(x) + 23):
            r, g, b = image.pixel(px, py)[:3]
            # Lit, the disc shows a pale green brighter than any grass.
            count += g > 235 and g - r > 40 and g - b > 60
    return count


def steady_cells(cells, tolerance=10):
    """A check for wait_for_picture: true once the cells' colours hold within
    the tolerance between two screenshots (the flames flicker over the board,
    so they never hold exactly)."""
    last = {}

    def check(image):
        now = [cell_colour(image, cell, 6) for cell in cells]
        before = last.get("colours")
        last["colours"] = now
        return before is not None and all(max(abs(a - b) for a, b in zip(p, q)) < tolerance
                                          for p, q in zip(now, before))

    return check
