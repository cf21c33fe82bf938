"""Unit tests of the generator library: the parts whose faults would not show in one output file."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from velgen import gltf, model, png, synth  # noqa: E402
import contact_sheet  # noqa: E402

MODELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets", "models")


def character(boxes, colors=None, **extra):
    desc = {"rig": "humanoid", "colors": colors or {"c": "#808080"}, "shape": {"boxes": boxes}}
    desc.update(extra)
    return desc


BODY = [{"bone": "torso", "at": [0, 16, 0], "size": [10, 10, 6], "color": "c"},
        {"bone": "arm_r", "at": [6.5, 16, 0], "size": [3, 9, 4], "color": "c", "mirror": True},
        {"bone": "head", "at": [0, 25.5, 0], "size": [9, 9, 9], "color": "c", "decal": "face"}]


FIGURE = BODY + [{"bone": "leg_r", "at": [2.5, 6.5, 0], "size": [4, 9, 4], "color": "c", "mirror": True}]


def skin_faces(desc, built=None):
    """Builds a model (unless given it built); returns its boxes, its decoded skin (w, h, rgba) and, read from its UVs, each face's
    texel rectangle (x, y, w, h) and whether its first corner takes the rectangle's top-left texel."""
    doc, skin = built or model.build(desc, "m")
    parsed, blob = gltf.read(doc.glb())
    w, h, pixels = png.decode_rgba(skin)
    uv = gltf.read_accessor(parsed, blob, parsed["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"])
    rects, upright = {}, {}
    for f in range(len(uv) // 4):
        us = [uv[f * 4 + k][0] * w for k in range(4)]
        vs = [uv[f * 4 + k][1] * h for k in range(4)]
        key = (f // len(model.FACES), model.FACES[f % len(model.FACES)][0])
        rects[key] = tuple(round(c) for c in (min(us), min(vs), max(us) - min(us), max(vs) - min(vs)))
        upright[key] = (us[0], vs[0]) == (min(us), min(vs))
    return model.expand_boxes(desc)[0], (w, h, pixels), rects, upright


class PngTest(unittest.TestCase):
    def test_round_trip_keeps_every_channel(self):
        pixels = bytes((x * 37 + y * 11) % 256 for y in range(3) for x in range(5 * 4))
        w, h, out = png.decode_rgba(png.encode_rgba(5, 3, pixels))
        self.assertEqual((w, h), (5, 3))
        self.assertEqual(bytes(out), pixels)

    def test_rejects_a_buffer_of_the_wrong_size(self):
        with self.assertRaises(ValueError):
            png.encode_rgba(4, 4, bytes(4 * 4 * 4 - 1))


class DescriptionErrorsTest(unittest.TestCase):
    def test_mistakes_in_a_description_are_reported(self):
        cases = {
            "unknown colour": character([{"bone": "torso", "at": [0, 1, 0], "size": [1, 1, 1], "color": "nope"}]),
            "unknown bone": character([{"bone": "tail", "at": [0, 1, 0], "size": [1, 1, 1], "color": "c"}]),
            "unknown decal": character([{"bone": "head", "at": [0, 1, 0], "size": [4, 4, 4], "color": "c",
                                         "decal": "moustache"}]),
            "box without size": character([{"bone": "head", "at": [0, 1, 0], "color": "c"}]),
            "no boxes": character([]),
            "unknown face": character([{"bone": "head", "at": [0, 1, 0], "size": [4, 4, 4], "color": "c",
                                        "faces": ["top", "inside"]}]),
            "unknown prop attack": {"rig": "prop", "attack": "pirouette", "colors": {"c": "#808080"},
                                    "shape": {"boxes": [{"bone": "body", "at": [0, 4, 0], "size": [8, 8, 8],
                                                         "color": "c"}]}},
        }
        for name, desc in cases.items():
            with self.subTest(name), self.assertRaises(ValueError):
                model.build(desc, "test")


class ModelTest(unittest.TestCase):
    def test_same_description_gives_the_same_bytes(self):
        a, _ = model.build(character(BODY), "m")
        b, _ = model.build(character(BODY), "m")
        self.assertEqual(a.glb(), b.glb())
        self.assertEqual(a.gltf(), b.gltf())

    def test_mirrored_box_goes_to_the_other_side_and_bone(self):
        boxes, _ = model.expand_boxes(character(BODY))
        right = [b for b in boxes if b["bone"] == "arm_r"]
        left = [b for b in boxes if b["bone"] == "arm_l"]
        self.assertEqual(len(right), 1)
        self.assertEqual(len(left), 1)
        self.assertEqual(left[0]["at"], (-6.5, 16.0, 0.0))

    def test_every_face_wears_its_own_texels_and_no_other_face_shares_them(self):
        desc = character(FIGURE + [{"bone": "torso", "at": [0, 5, 0], "size": [20, 3, 20], "color": "c"}])
        _, (w, h, _), rects, _ = skin_faces(desc)
        self.assertEqual(len(rects), 6 * len(model.expand_boxes(desc)[0]))
        taken = {}
        for key, (x, y, rw, rh) in rects.items():
            self.assertTrue(0 <= x and x + rw <= w and 0 <= y and y + rh <= h, key)
            for texel in ((x + u, y + v) for v in range(rh) for u in range(rw)):
                self.assertNotIn(texel, taken, "%s and %s share a texel" % (key, taken.get(texel)))
                taken[texel] = key

    def test_box_faces_point_outwards(self):
        # Counter-clockwise seen from outside: the winding normal agrees with the stored normal.
        boxes, colors = model.expand_boxes(character(BODY))
        pos, nor, _, _, idx, _ = model.build_geometry(boxes, {}, 1, 1, 1.0)
        for t in range(0, len(idx), 3):
            a, b, c = (pos[i * 3:i * 3 + 3] for i in idx[t:t + 3])
            e1 = [b[k] - a[k] for k in range(3)]
            e2 = [c[k] - a[k] for k in range(3)]
            n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
            stored = nor[idx[t] * 3:idx[t] * 3 + 3]
            self.assertGreater(sum(p * q for p, q in zip(n, stored)), 0)

    def test_a_box_keeps_only_the_faces_it_names_with_their_texels(self):
        def block(**extra):
            box = {"at": [0, 16, 0], "size": [32, 32, 32], "color": "c", "pattern": "cobble"}
            box.update(extra)
            return {"kind": "static", "colors": {"c": "#808080"}, "shape": {"boxes": [box]}}

        def mesh(desc):
            doc, skin = model.build(desc, "m")
            parsed, blob = gltf.read(doc.glb())
            attrs = parsed["meshes"][0]["primitives"][0]["attributes"]
            return ({k: gltf.read_accessor(parsed, blob, attrs[k]) for k in ("POSITION", "NORMAL", "TEXCOORD_0")},
                    skin)

        whole, whole_skin = mesh(block())
        top, top_skin = mesh(block(faces=["top"]))
        self.assertEqual(len(whole["POSITION"]), 24)
        self.assertEqual(len(top["POSITION"]), 4)
        self.assertTrue(all(tuple(n) == (0.0, 1.0, 0.0) for n in top["NORMAL"]))
        first_top = [f[0] for f in model.FACES].index("top") * 4
        for key in ("POSITION", "TEXCOORD_0"):
            self.assertEqual(top[key], whole[key][first_top:first_top + 4], key)
        self.assertEqual(top_skin, whole_skin)

    def test_gltf_form_carries_everything_as_data_uris(self):
        desc = character(BODY, format="gltf")
        doc, _ = model.build(desc, "m")
        parsed, blob = gltf.read(doc.gltf())
        self.assertTrue(parsed["buffers"][0]["uri"].startswith("data:"))
        self.assertTrue(all(i["uri"].startswith("data:image/png;base64,") for i in parsed["images"]))
        self.assertEqual(len(blob), parsed["buffers"][0]["byteLength"])


class SkinLayoutTest(unittest.TestCase):
    def test_the_skin_shows_the_figure_from_the_front(self):
        boxes, (w, h, pixels), rects, _ = skin_faces(character(FIGURE))
        front = {box["bone"]: rects[(i, "front")] for i, box in enumerate(boxes)}
        head, torso, arm_r, arm_l, leg_r, leg_l = (front[b] for b in ("head", "torso", "arm_r", "arm_l", "leg_r",
                                                                      "leg_l"))

        def centre(r):
            return r[0] + r[2] / 2

        # Seen from the front, the figure's right hand is on the viewer's left.
        self.assertEqual(head[1] + head[3], torso[1], "head on the torso")
        self.assertLessEqual(abs(centre(head) - centre(torso)), 0.5)
        self.assertEqual(arm_r[0] + arm_r[2], torso[0], "right arm beside the torso")
        self.assertEqual(arm_l[0], torso[0] + torso[2], "left arm beside the torso")
        for arm in (arm_r, arm_l):
            self.assertTrue(torso[1] <= arm[1] and arm[1] + arm[3] <= torso[1] + torso[3])
        for leg in (leg_r, leg_l):
            self.assertEqual(leg[1], torso[1] + torso[3], "legs under the torso")
        self.assertTrue(torso[0] < leg_r[0] and leg_r[0] + leg_r[2] < leg_l[0] and leg_l[0] + leg_l[2] <= torso[0] + torso[2],
                        "legs apart under the torso")
        # Nothing else touches the figure: it stands alone on a clear margin.
        x0, y0 = arm_r[0], head[1]
        x1, y1 = arm_l[0] + arm_l[2], leg_r[1] + leg_r[3]
        ring = [(x, y) for x in range(x0 - 1, x1 + 1) for y in (y0 - 1, y1)] + \
               [(x, y) for y in range(y0 - 1, y1 + 1) for x in (x0 - 1, x1)]
        self.assertTrue(all(0 <= x < w and 0 <= y < h for x, y in ring))
        self.assertEqual([pixels[(y * w + x) * 4 + 3] for x, y in ring], [0] * len(ring))


class ShippedCharactersTest(unittest.TestCase):
    """Poses every hero and summon description as the board shows it, in model units."""

    @classmethod
    def setUpClass(cls):
        cls.models, cls.descriptions, cls.built = {}, {}, {}
        for group in ("classes", "summons"):
            folder = os.path.join(MODELS, group)
            for file in sorted(os.listdir(folder)):
                name = file[:-len(".toml")]
                cls.descriptions[name] = model.load(os.path.join(folder, file))
                doc, _ = cls.built[name] = model.build(cls.descriptions[name], name)
                cls.models[name] = contact_sheet.Model(doc.glb())

    # The portraits on the cards keep the proportions they had.
    SKIN_SIZES = {"bowman": (64, 112), "doctor": (64, 80), "druid": (64, 112), "dwarf": (64, 128), "ghost": (64, 72),
                  "medium": (128, 48), "mermaid": (64, 88), "necromancer": (64, 136), "robot": (64, 88),
                  "scientist": (64, 104), "thief": (64, 104), "troll": (128, 64), "warrior": (128, 80),
                  "wizard": (128, 72), "apprentice": (128, 56), "diciple": (64, 80), "dragon_robot": (128, 64),
                  "greed": (64, 80), "magic_dial": (64, 72), "sincere": (64, 56), "tree": (128, 56),
                  "workbench": (64, 48)}

    def test_every_face_wears_the_texels_painted_for_it_on_a_skin_of_the_same_size(self):
        for name, desc in self.descriptions.items():
            with self.subTest(name):
                boxes, (w, h, pixels), rects, upright = skin_faces(desc, self.built[name])
                self.assertEqual((w, h), self.SKIN_SIZES[name])
                tiles = model.face_tiles(boxes, model.expand_boxes(desc)[1], desc.get("seed", 7))
                for key, (x, y, rw, rh) in rects.items():
                    self.assertTrue(upright[key], key)
                    seen = [tuple(pixels[((y + v) * w + x + u) * 4:((y + v) * w + x + u) * 4 + 3])
                            for v in range(rh) for u in range(rw)]
                    self.assertEqual(seen, [rgb for row in tiles[key] for rgb in row], key)

    @staticmethod
    def bounds(m, clip, t):
        points = [v for _, verts, _ in m.posed(clip, t) for v in verts]
        return [min(p[k] for p in points) for k in range(3)], [max(p[k] for p in points) for k in range(3)]

    @staticmethod
    def clip(m, name):
        return next(i for i, a in enumerate(m.doc["animations"]) if a["name"].lower() == name)

    def test_standing_walking_and_idling_keep_above_the_board(self):
        # A toe corner may graze the board in a stride (about a model pixel); a weapon or a foot may not sink.
        for name, m in self.models.items():
            with self.subTest(name, clip="rest"):
                self.assertGreater(self.bounds(m, None, 0)[0][1], -0.035)
            for clip, duration in (("walk", 0.4), ("waiting", 2.0)):
                for i in range(9):
                    with self.subTest(name, clip=clip, step=i):
                        low = self.bounds(m, self.clip(m, clip), duration * i / 8)[0][1]
                        self.assertGreater(low, -0.035)

    def test_death_pose_held_at_half_a_second_stays_whole(self):
        # The client holds the pose the death clip reached after 0.5 s: a fallen body, not a speck.
        for name, m in self.models.items():
            with self.subTest(name):
                lo, hi = self.bounds(m, None, 0)
                dlo, dhi = self.bounds(m, self.clip(m, "death"), 0.5)
                self.assertGreater(max(b - a for a, b in zip(dlo, dhi)), 0.7 * max(b - a for a, b in zip(lo, hi)))
                self.assertGreater(dlo[1], -0.35)


class SynthTest(unittest.TestCase):
    SCORE = {"tempo": 120, "beats_per_bar": 4, "bars": 1, "rate": 8000,
             "track": [{"instrument": "flute", "play": "melody", "notes": "r:3 A4:1", "sections": [1],
                        "bars": 1, "jitter": 0}]}

    def test_a_loop_carries_the_last_note_tail_over_to_its_start(self):
        _, left, _ = synth.render(dict(self.SCORE, loop=True))
        self.assertGreater(max(abs(v) for v in left[:400]), 0.01)

    def test_a_one_shot_ends_with_its_last_note_cut_at_the_end(self):
        _, left, _ = synth.render(self.SCORE)
        self.assertEqual(max(abs(v) for v in left[:400]), 0.0)

    def test_note_names(self):
        for name, number in (("A4", 69), ("C4", 60), ("C#5", 73), ("Bb3", 58), ("G#4", 68)):
            self.assertEqual(synth.midi(name), number, name)


if __name__ == "__main__":
    unittest.main()
