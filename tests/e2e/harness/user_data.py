"""The player's files, written before the program starts. Tests run as a
returning player by default: the tour finished and one playable squad; the
tests of a new player's first start pass user_data=None."""

import json
import os

PRODUCT_FOLDER = "velmorin"

# The two heroes of the built-in "Duo" squad: well within the cost limit.
DUO = {"name": "Duo", "squad": [
    {"class": "Bowman", "equipments": ["LongBow", "MagicHat"], "abilities": ["LongShot", "ShortShot"],
     "name": "", "invocation": None},
    {"class": "Warrior", "equipments": ["SuperSword"], "abilities": ["GoodHit", "Amplification"],
     "name": "", "invocation": None},
]}

# A squad the play button refuses: it has no hero.
EMPTY_SQUAD = {"name": "Nobody", "squad": []}


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


class UserData:
    """What a player keeps. None for a field means its file is not written."""

    def __init__(self, tutorial="done", squads=(DUO,), selected=0, settings=None):
        self.tutorial = tutorial
        self.squads = None if squads is None else list(squads)
        self.selected = selected
        self.settings = settings  # e.g. {"music_volume": 1.0, "effects_volume": 1.0, "language": "French"}

    def files(self):
        """File name to bytes, as the program writes them."""
        files = {}
        if self.tutorial is not None:
            files["Tutorial"] = self.tutorial.encode("ascii")
        if self.squads is not None:
            files["SquadResource"] = compact({"squads": self.squads, "selected": self.selected, "edited": 0,
                                              "hero_edited": 0, "is_loaded": True}).encode("utf-8")
        if self.settings is not None:
            files["Settings"] = compact(self.settings).encode("utf-8")
        return files

    def write(self, config_home):
        """Writes the files into the program's folder under `config_home`; returns that folder."""
        folder = os.path.join(config_home, PRODUCT_FOLDER)
        os.makedirs(folder, exist_ok=True)
        for name, content in self.files().items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(content)
        return folder


RETURNING_PLAYER = UserData()
