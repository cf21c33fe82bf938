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

    def test_atlas_regions_do_not_overlap_and_uvs_stay_inside_them(self):
        boxes, colors = model.expand_boxes(character(BODY + [
            {"bone": "torso", "at": [0, 5, 0], "size": [20, 3, 20], "color": "c"}]))
        w, h, _, regions, _ = model.build_atlas(boxes, colors)
        rects = []
        for i, box in enumerate(boxes):
            bw, bh, bd, rw, rh = model._tiles(box)
            x, y = regions[i]
            self.assertLessEqual(x + rw, w)
            self.assertLessEqual(y + rh, h)
            for ox, oy, ow, oh in rects:
                self.assertFalse(x < ox + ow and ox < x + rw and y < oy + oh and oy < y + rh, "regions overlap")
            rects.append((x, y, rw, rh))
        _, _, uv, _, _, owner = model.build_geometry(boxes, regions, w, h, 1.0)
        for face, i in enumerate(owner):
            x, y = regions[i]
            _, _, _, rw, rh = model._tiles(boxes[i])
            for k in range(4):
                u, v = uv[(face * 4 + k) * 2], uv[(face * 4 + k) * 2 + 1]
                self.assertTrue(x <= u * w + 1e-6 and u * w <= x + rw + 1e-6)
                self.assertTrue(y <= v * h + 1e-6 and v * h <= y + rh + 1e-6)

    def test_box_faces_point_outwards(self):
        # Counter-clockwise seen from outside: the winding normal agrees with the stored normal.
        boxes, colors = model.expand_boxes(character(BODY))
        w, h, _, regions, _ = model.build_atlas(boxes, colors)
        pos, nor, _, _, idx, _ = model.build_geometry(boxes, regions, w, h, 1.0)
        for t in range(0, len(idx), 3):
            a, b, c = (pos[i * 3:i * 3 + 3] for i in idx[t:t + 3])
            e1 = [b[k] - a[k] for k in range(3)]
            e2 = [c[k] - a[k] for k in range(3)]
            n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
            stored = nor[idx[t] * 3:idx[t] * 3 + 3]
            self.assertGreater(sum(p * q for p, q in zip(n, stored)), 0)

    def test_gltf_form_carries_everything_as_data_uris(self):
        desc = character(BODY, format="gltf")
        doc, _ = model.build(desc, "m")
        parsed, blob = gltf.read(doc.gltf())
        self.assertTrue(parsed["buffers"][0]["uri"].startswith("data:"))
        self.assertTrue(all(i["uri"].startswith("data:image/png;base64,") for i in parsed["images"]))
        self.assertEqual(len(blob), parsed["buffers"][0]["byteLength"])


class ShippedCharactersTest(unittest.TestCase):
    """Poses every hero and summon description as the board shows it, in model units."""

    @classmethod
    def setUpClass(cls):
        cls.models = {}
        for group in ("classes", "summons"):
            folder = os.path.join(MODELS, group)
            for file in sorted(os.listdir(folder)):
                name = file[:-len(".toml")]
                doc, _ = model.build(model.load(os.path.join(folder, file)), name)
                cls.models[name] = contact_sheet.Model(doc.glb())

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
