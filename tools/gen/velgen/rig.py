"""Skeleton templates and the six clips of every character, in the order the client plays them.

Poses are keyed in degrees (rotation about X, then Y, then Z), offsets in model pixels and a uniform
scale. The model faces -Z: rotating a hanging limb by +X swings it forward, tilting a body by +X
leans it backwards.
"""

CLIP_ORDER = ("hit", "walk", "death", "hitted", "spawn", "waiting")

TEMPLATES = {
    "humanoid": {
        "root": (None, (0, 0, 0)),
        "hips": ("root", (0, 11, 0)),
        "torso": ("hips", (0, 11, 0)),
        "head": ("torso", (0, 21, 0)),
        "arm_r": ("torso", (6.5, 20, 0)),
        "arm_l": ("torso", (-6.5, 20, 0)),
        "leg_r": ("hips", (2.5, 11, 0)),
        "leg_l": ("hips", (-2.5, 11, 0)),
    },
    "prop": {
        "root": (None, (0, 0, 0)),
        "body": ("root", (0, 0, 0)),
        "top": ("body", (0, 12, 0)),
    },
    "beast": {
        "root": (None, (0, 0, 0)),
        "body": ("root", (0, 8, 0)),
        "head": ("body", (0, 11, -7)),
        "tail": ("body", (0, 9, 7)),
        "wing_r": ("body", (3, 13, 0)),
        "wing_l": ("body", (-3, 13, 0)),
        "leg_fr": ("body", (3, 6, -5)),
        "leg_fl": ("body", (-3, 6, -5)),
        "leg_br": ("body", (3, 6, 5)),
        "leg_bl": ("body", (-3, 6, 5)),
    },
}


def skeleton(rig, overrides):
    """Returns an ordered list of (name, parent, pivot) with parents before children."""
    bones = dict(TEMPLATES[rig])
    for name, entry in (overrides or {}).items():
        parent = entry.get("parent", bones.get(name, ("root",))[0])
        bones[name] = (parent, tuple(entry["at"]))
    ordered, seen = [], set()

    def visit(name):
        if name in seen:
            return
        parent, pivot = bones[name]
        if parent is not None:
            if parent not in bones:
                raise ValueError("bone %s has an unknown parent %s" % (name, parent))
            visit(parent)
        seen.add(name)
        ordered.append((name, parent, pivot))

    for name in bones:
        visit(name)
    return ordered


def P(r=(0, 0, 0), t=(0, 0, 0), s=1.0):
    return {"r": r, "t": t, "s": s}


def _mirror_side(pose):
    """Swaps _r/_l bones and mirrors their rotations about the body's plane."""
    out = {}
    for bone, p in pose.items():
        if bone.endswith("_r"):
            name = bone[:-2] + "_l"
        elif bone.endswith("_l"):
            name = bone[:-2] + "_r"
        else:
            name = bone
        rx, ry, rz = p["r"]
        tx, ty, tz = p["t"]
        out[name] = {"r": (rx, -ry, -rz), "t": (-tx, ty, tz), "s": p["s"]}
    return out


# --- humanoid -------------------------------------------------------------------------------

def _humanoid_attack(style):
    if style == "swing":      # one-handed weapon brought down from over the shoulder
        return 0.7, [(0, {}),
                     (0.22, {"arm_r": P((165, 0, -10)), "torso": P((6, 15, 0)), "arm_l": P((-20, 0, -10))}),
                     (0.36, {"arm_r": P((55, 0, 5)), "torso": P((-14, -20, 0)), "hips": P(t=(0, -0.5, -1.5)),
                             "arm_l": P((25, 0, -10)), "leg_r": P((20, 0, 0)), "leg_l": P((-15, 0, 0))}),
                     (0.5, {"arm_r": P((45, 0, 5)), "torso": P((-12, -18, 0)), "hips": P(t=(0, -0.5, -1.5)),
                            "arm_l": P((25, 0, -10)), "leg_r": P((20, 0, 0)), "leg_l": P((-15, 0, 0))}),
                     (0.7, {})]
    if style == "slam":       # two hands, heavy weapon over the head
        up = {"arm_r": P((170, 0, -15)), "arm_l": P((170, 0, 15)), "torso": P((12, 0, 0)), "head": P((-8, 0, 0))}
        down = {"arm_r": P((60, 0, 0)), "arm_l": P((60, 0, 0)), "torso": P((-22, 0, 0)),
                "hips": P(t=(0, -1.5, -1)), "leg_r": P((25, 0, 0)), "leg_l": P((-20, 0, 0))}
        return 0.85, [(0, {}), (0.32, up), (0.45, down), (0.62, down), (0.85, {})]
    if style == "thrust":     # quick stab
        return 0.55, [(0, {}),
                      (0.14, {"arm_r": P((-35, 0, 0)), "torso": P((0, 20, 0)), "hips": P(t=(0, -0.5, 0))}),
                      (0.24, {"arm_r": P((95, 0, 0)), "torso": P((-12, -25, 0)), "hips": P(t=(0, -1, -2.5)),
                              "leg_r": P((30, 0, 0)), "leg_l": P((-25, 0, 0)), "arm_l": P((-30, 0, 0))}),
                      (0.36, {"arm_r": P((90, 0, 0)), "torso": P((-10, -22, 0)), "hips": P(t=(0, -1, -2.5)),
                              "leg_r": P((30, 0, 0)), "leg_l": P((-25, 0, 0)), "arm_l": P((-30, 0, 0))}),
                      (0.55, {})]
    if style == "shoot":      # bow raised in the left hand, string drawn back past the shoulder, arrow loosed
        # Optional bones: "bow" (child of arm_l, upright at rest) is stood up in the raised hand;
        # "arrow" (child of arm_r, along the arm) flies off at the release and a new one is nocked.
        bow = P((-90, 0, 90))
        nock = {"arm_l": P((90, -10, 0)), "bow": bow, "arm_r": P((60, 40, 0)), "torso": P((0, -40, 0)),
                "head": P((0, 35, 0))}
        pull = {"arm_l": P((92, -8, 0)), "bow": bow, "arm_r": P((15, 10, 75)), "torso": P((0, -44, 0)),
                "head": P((0, 40, 0))}
        draw = {"arm_l": P((92, -5, 0)), "bow": bow, "arm_r": P((-80, 25, 0)), "torso": P((-4, -45, 0)),
                "head": P((0, 40, 0)), "hips": P(t=(0, -0.5, 0))}
        loose = {"arm_l": P((104, -10, 0)), "bow": bow, "arm_r": P((-70, 45, 45)), "torso": P((6, -45, 0)),
                 "head": P((0, 40, 0)), "arrow": P(t=(0, 30, 0), s=0.01)}
        gone = dict(loose, arrow=P(s=0.01))
        return 0.8, [(0, {}), (0.15, nock), (0.28, pull), (0.42, draw), (0.47, loose), (0.64, gone), (0.8, {})]
    if style == "cast":       # both hands raised, then pushed towards the target
        raise_ = {"arm_r": P((140, 0, -15)), "arm_l": P((140, 0, 15)), "torso": P((8, 0, 0)), "head": P((-10, 0, 0))}
        push = {"arm_r": P((90, 0, -5)), "arm_l": P((90, 0, 5)), "torso": P((-12, 0, 0)),
                "hips": P(t=(0, 0, -1)), "head": P((-5, 0, 0))}
        return 0.8, [(0, {}), (0.28, raise_), (0.42, push), (0.6, push), (0.8, {})]
    if style == "staff":      # staff raised in the right hand, then pointed forward
        raise_ = {"arm_r": P((155, 0, -5)), "arm_l": P((30, 0, 20)), "torso": P((8, 10, 0)), "head": P((-12, 0, 0))}
        point = {"arm_r": P((80, 0, 0)), "arm_l": P((-20, 0, 10)), "torso": P((-12, -10, 0)), "hips": P(t=(0, 0, -1))}
        return 0.8, [(0, {}), (0.3, raise_), (0.44, point), (0.6, point), (0.8, {})]
    if style == "punch":
        return 0.6, [(0, {}),
                     (0.18, {"arm_r": P((-30, 0, 0)), "arm_l": P((60, 0, 0)), "torso": P((0, 25, 0))}),
                     (0.28, {"arm_r": P((92, 0, 0)), "arm_l": P((10, 0, 0)), "torso": P((-8, -25, 0)),
                             "hips": P(t=(0, 0, -1.5))}),
                     (0.42, {"arm_r": P((90, 0, 0)), "arm_l": P((10, 0, 0)), "torso": P((-8, -25, 0)),
                             "hips": P(t=(0, 0, -1.5))}),
                     (0.6, {})]
    if style == "throw":      # flask or bag thrown overarm
        return 0.7, [(0, {}),
                     (0.25, {"arm_r": P((200, 0, -10)), "arm_l": P((60, 0, 10)), "torso": P((10, 25, 0))}),
                     (0.38, {"arm_r": P((70, 0, 0)), "arm_l": P((-20, 0, 10)), "torso": P((-15, -20, 0)),
                             "hips": P(t=(0, -0.5, -1.5)), "leg_r": P((20, 0, 0)), "leg_l": P((-15, 0, 0))}),
                     (0.5, {"arm_r": P((55, 0, 0)), "arm_l": P((-20, 0, 10)), "torso": P((-12, -18, 0)),
                            "hips": P(t=(0, -0.5, -1.5)), "leg_r": P((20, 0, 0)), "leg_l": P((-15, 0, 0))}),
                     (0.7, {})]
    if style == "bite":       # small creatures without weapons lunge and snap
        return 0.55, [(0, {}),
                      (0.15, {"torso": P((12, 0, 0)), "head": P((-15, 0, 0)), "hips": P(t=(0, 1, 1))}),
                      (0.27, {"torso": P((-25, 0, 0)), "head": P((10, 0, 0)), "hips": P(t=(0, 0, -3)),
                              "arm_r": P((70, 0, 0)), "arm_l": P((70, 0, 0))}),
                      (0.38, {"torso": P((-20, 0, 0)), "hips": P(t=(0, 0, -3)),
                              "arm_r": P((60, 0, 0)), "arm_l": P((60, 0, 0))}),
                      (0.55, {})]
    raise ValueError("unknown attack style %s" % style)


def _humanoid_walk(gait):
    if gait == "float":       # drifts forward, bobbing, arms trailing
        base = {"torso": P((-12, 0, 0)), "arm_r": P((-25, 0, -8)), "arm_l": P((-25, 0, 8)),
                "leg_r": P((-20, 0, 0)), "leg_l": P((-20, 0, 0))}
        up = dict(base, root=P(t=(0, 2.5, 0)), arm_r=P((-35, 0, -10)), arm_l=P((-35, 0, 10)))
        down = dict(base, root=P(t=(0, 0.8, 0)))
        return 0.8, [(0, down), (0.4, up), (0.8, down)]
    if gait == "hop":         # short legs: bounces from foot to foot
        a = {"root": P(t=(0, 0, 0)), "torso": P((0, 0, 8)), "leg_r": P((25, 0, 0)), "leg_l": P((-25, 0, 0)),
             "arm_r": P((-30, 0, 0)), "arm_l": P((30, 0, 0))}
        mid = {"root": P(t=(0, 2.5, 0)), "torso": P((-5, 0, 0))}
        b = _mirror_side(a)
        b["torso"] = P((0, 0, -8))
        return 0.5, [(0, a), (0.125, mid), (0.25, b), (0.375, mid), (0.5, a)]
    # Characters cross three cells a second: short legs need a quick step to keep their feet planted.
    swing, bob, period = (32, 0.7, 0.4) if gait == "walk" else (24, 1.2, 0.5)  # "heavy": big strides
    a = {"leg_r": P((swing, 0, 0)), "leg_l": P((-swing, 0, 0)), "arm_r": P((-swing * 0.8, 0, 0)),
         "arm_l": P((swing * 0.8, 0, 0)), "torso": P((-4, -5, 0)), "hips": P((0, 5, 0), (0, 0, 0))}
    mid = {"hips": P(t=(0, bob, 0)), "torso": P((-4, 0, 0)), "head": P((2, 0, 0))}
    b = _mirror_side(a)
    if gait == "heavy":
        for pose in (a, b):
            pose["torso"] = P((-10, pose["torso"]["r"][1], pose["torso"]["r"][1] * 1.5))
        # the body sinks into the stride; the hips stay put so the planted feet do not go through the board
        mid["torso"] = P((-10, 0, 0), (0, -bob, 0))
        mid["hips"] = P()
    return period, [(0, a), (period / 4, mid), (period / 2, b), (period * 3 / 4, mid), (period, a)]


def _humanoid_idle(idle):
    if idle == "float":
        low = {"root": P(t=(0, 1.0, 0)), "arm_r": P((5, 0, -6)), "arm_l": P((5, 0, 6))}
        high = {"root": P(t=(0, 2.6, 0)), "arm_r": P((-5, 0, -12)), "arm_l": P((-5, 0, 12)), "head": P((-4, 0, 0))}
        return 2.0, [(0, low), (1.0, high), (2.0, low)]
    rest = {}
    breath = {"hips": P(t=(0, -0.35, 0)), "torso": P((3, 0, 0)), "head": P((-4, 6, 0)),
              "arm_r": P((0, 0, 5)), "arm_l": P((0, 0, -5))}
    look = {"head": P((0, -8, 0)), "torso": P((1, 0, 0))}
    return 2.4, [(0, rest), (0.8, breath), (1.6, look), (2.4, rest)]


def _humanoid_clips(style):
    clips = {}
    clips["hit"] = _humanoid_attack(style.get("attack", "swing"))
    clips["walk"] = _humanoid_walk(style.get("gait", "walk"))
    floating = style.get("gait") == "float"
    fall_r = 88
    lift = style.get("fall_lift", 3)
    clips["death"] = (0.6, [
        (0, {}),
        (0.12, {"torso": P((15, 0, 0)), "head": P((20, 0, 0)), "arm_r": P((40, 0, -30)), "arm_l": P((40, 0, 30))}),
        (0.3, {"root": P((50, 0, 0), (0, lift * 0.5, 0)), "torso": P((10, 0, 0)), "arm_r": P((150, 0, -20)),
               "arm_l": P((150, 0, 20)), "leg_r": P((30, 0, 0))}),
        (0.45, {"root": P((fall_r, 0, 0), (0, lift, 0)), "arm_r": P((170, 0, -35)), "arm_l": P((160, 0, 35)),
                "leg_r": P((15, 0, 5)), "leg_l": P((-5, 0, -5)), "head": P((-10, 25, 0))}),
        (0.6, {"root": P((fall_r, 0, 0), (0, lift, 0)), "arm_r": P((175, 0, -40)), "arm_l": P((165, 0, 40)),
               "leg_r": P((15, 0, 5)), "leg_l": P((-5, 0, -5)), "head": P((-10, 30, 0))}),
    ])
    clips["hitted"] = (0.45, [
        (0, {}),
        (0.08, {"torso": P((22, 0, -6)), "head": P((18, 0, 8)), "hips": P(t=(0, 0, 2)),
                "arm_r": P((-25, 0, -30)), "arm_l": P((-25, 0, 30))}),
        (0.2, {"torso": P((10, 0, 3)), "head": P((6, 0, -3)), "hips": P(t=(0, 0, 1))}),
        (0.45, {}),
    ])
    start = {"root": P(t=(0, 10, 0), s=0.05)}
    if floating:
        start["root"] = P(t=(0, 10, 0), s=0.05)
    clips["spawn"] = (0.5, [
        (0, start),
        (0.22, {"root": P(t=(0, 3, 0), s=1.1), "arm_r": P((0, 0, -140)), "arm_l": P((0, 0, 140))}),
        (0.34, {"root": P(s=0.94), "hips": P(t=(0, -1, 0)), "arm_r": P((0, 0, -60)), "arm_l": P((0, 0, 60))}),
        (0.5, {}),
    ])
    clips["waiting"] = _humanoid_idle(style.get("idle", "breathe"))
    return clips


# --- props (immobile or rolling things) ------------------------------------------------------

def _prop_attack(style):
    if style == "whirl":      # a dial hand whips round a full turn clockwise, the body jolts forward
        return 0.7, [(0, {}), (0.14, {"body": P((10, 0, 0), (0, 0, 1.5)), "top": P((0, 0, -40))}),
                     (0.26, {"body": P((-14, 0, 0), (0, 0.5, -3)), "top": P((0, 0, 120))}),
                     (0.38, {"body": P((-16, 0, 0), (0, 0.5, -3.5)), "top": P((0, 0, 240))}),
                     (0.5, {"body": P((-8, 0, 0), (0, 0, -2)), "top": P((0, 0, 360))}), (0.7, {})]
    if style == "hammer":     # the top (a hammer) is raised and struck down twice
        up = {"top": P((0, 0, 70), (0, 3, 0)), "body": P((4, 0, 0))}
        strike = {"top": P((0, 0, -12)), "body": P((-6, 0, 0), (0, -0.5, -1), 0.96)}
        return 0.75, [(0, {}), (0.16, up), (0.26, strike), (0.4, up), (0.5, strike), (0.75, {})]
    if style != "lunge":
        raise ValueError("unknown attack style %s" % style)
    # rears back, then throws its top forward at the target
    return 0.7, [(0, {}), (0.18, {"body": P((14, 0, 0), (0, 0, 2)), "top": P((25, 0, 0))}),
                 (0.3, {"body": P((-18, 0, 0), (0, 0, -3)), "top": P((-40, 0, 0), (0, -1, 0))}),
                 (0.45, {"body": P((-14, 0, 0), (0, 0, -2.5)), "top": P((-30, 0, 0))}), (0.7, {})]


def _prop_clips(style):
    spin = style.get("idle", "sway")
    # Falls onto its side and stays there, whole: lifted by its half width so it rests on the ground.
    lift = style.get("fall_lift", 8)
    lying = {"root": P((0, 0, 90), (0, lift, 0)), "top": P((0, 0, -15))}
    clips = {
        "hit": _prop_attack(style.get("attack", "lunge")),
        "walk": (0.5, [(0, {}), (0.2, {"root": P(t=(0, 3, 0)), "body": P((-8, 0, 0))}),
                       (0.35, {"body": P(s=0.93)}), (0.5, {})]),
        "death": (0.6, [(0, {}), (0.1, {"body": P((0, 0, -10), (0, 0, 0), 1.05)}),
                        (0.3, {"root": P((0, 0, 55), (0, lift * 0.5, 0))}),
                        (0.4, {"root": P((0, 0, 96), (0, lift, 0)), "top": P((0, 0, 10))}),
                        (0.46, {"root": P((0, 0, 87), (0, lift + 1, 0)), "top": P((0, 0, -20))}),
                        (0.5, lying), (0.6, lying)]),
        "hitted": (0.45, [(0, {}), (0.06, {"body": P((0, 0, 10), (1, 0, 0))}),
                          (0.14, {"body": P((0, 0, -8), (-1, 0, 0))}), (0.24, {"body": P((0, 0, 4))}), (0.45, {})]),
        "spawn": (0.5, [(0, {"root": P(s=0.05)}), (0.25, {"root": P(s=1.15), "top": P(t=(0, 2, 0))}),
                        (0.37, {"root": P(s=0.93)}), (0.5, {})]),
    }
    if spin == "spin":        # a dial hand going clockwise as seen from the front, one turn in three seconds
        keys = [(i * 0.75, {"top": P((0, 0, 90 * i))}) for i in range(5)]
        clips["waiting"] = (3.0, keys)
    elif spin == "bounce":
        clips["waiting"] = (1.6, [(0, {}), (0.3, {"top": P(t=(0, 1.5, 0))}), (0.6, {}),
                                  (1.6, {})])
    else:
        clips["waiting"] = (3.0, [(0, {}), (1.0, {"top": P((0, 0, 4)), "body": P(s=1.02)}),
                                  (2.0, {"top": P((0, 0, -4))}), (3.0, {})])
    return clips


# --- four-legged beasts ------------------------------------------------------------------------

def _beast_clips(style):
    def legs(a):
        return {"leg_fr": P((a, 0, 0)), "leg_bl": P((a, 0, 0)), "leg_fl": P((-a, 0, 0)), "leg_br": P((-a, 0, 0))}
    step_a = dict(legs(25), tail=P((0, 15, 0)), wing_r=P((0, 0, 10)), wing_l=P((0, 0, -10)))
    step_b = dict(legs(-25), tail=P((0, -15, 0)), wing_r=P((0, 0, 10)), wing_l=P((0, 0, -10)))
    mid = {"body": P(t=(0, 1, 0)), "wing_r": P((0, 0, 25)), "wing_l": P((0, 0, -25))}
    flap_up = {"wing_r": P((0, 0, 40)), "wing_l": P((0, 0, -40))}
    # Rolls onto its left side with the wings folded up, so that the one underneath stays out of the ground.
    lift = style.get("fall_lift", 6)
    folded = {"wing_r": P((0, 0, 45)), "wing_l": P((0, 0, -45))}
    lying = dict(folded, root=P((0, 0, 90), (0, lift, 0)), head=P((30, 0, 0)), leg_fr=P((0, 0, 50)),
                 leg_br=P((0, 0, 50)))
    return {
        "hit": (0.6, [(0, {}), (0.16, {"body": P((10, 0, 0), (0, 0, 1.5)), "head": P((-20, 0, 0))}),
                      (0.28, dict(flap_up, body=P((-8, 0, 0), (0, 0, -3)), head=P((25, 0, 0)))),
                      (0.4, {"body": P((-6, 0, 0), (0, 0, -2.5)), "head": P((15, 0, 0))}), (0.6, {})]),
        "walk": (0.5, [(0, step_a), (0.125, mid), (0.25, step_b), (0.375, mid), (0.5, step_a)]),
        "death": (0.6, [(0, {}), (0.15, dict(flap_up, head=P((-25, 0, 0)))),
                        (0.4, dict(folded, root=P((0, 0, 80), (0, lift - 1, 0)), head=P((20, 0, 0)),
                                   leg_fr=P((0, 0, 40)), leg_br=P((0, 0, 40)))),
                        (0.5, lying), (0.6, lying)]),
        "hitted": (0.45, [(0, {}), (0.08, {"body": P((12, 0, 5), (0, 0, 2)), "head": P((-25, 0, 0)),
                                           "tail": P((20, 0, 0))}),
                          (0.2, {"body": P((4, 0, -2), (0, 0, 1))}), (0.45, {})]),
        "spawn": (0.5, [(0, {"root": P(t=(0, 10, 0), s=0.05)}), (0.22, dict(flap_up, root=P(t=(0, 3, 0), s=1.1))),
                        (0.34, {"root": P(s=0.94)}), (0.5, {})]),
        "waiting": (2.0, [(0, {}), (0.5, {"tail": P((0, 12, 0)), "wing_r": P((0, 0, 15)), "wing_l": P((0, 0, -15))}),
                          (1.0, {"body": P(t=(0, -0.4, 0)), "head": P((-6, 10, 0))}),
                          (1.5, {"tail": P((0, -12, 0))}), (2.0, {})]),
    }


def clips(rig, style):
    """Returns [(name, duration, keys)] in the client's clip order; keys are (time, {bone: pose})."""
    table = {"humanoid": _humanoid_clips, "prop": _prop_clips, "beast": _beast_clips}[rig](style)
    stance = {bone: P(tuple(r)) for bone, r in (style.get("stance") or {}).items()}
    out = []
    for name in CLIP_ORDER:
        duration, keys = table[name]
        if stance and name != "death":
            keyed = []
            for i, (t, pose) in enumerate(keys):
                whole = name in ("waiting", "walk", "spawn") or i in (0, len(keys) - 1)
                if whole:
                    pose = dict(pose)
                    for bone, add in stance.items():
                        base = pose.get(bone, P())
                        if bone in pose and name not in ("waiting", "walk", "spawn"):
                            continue
                        pose[bone] = {"r": tuple(a + b for a, b in zip(base["r"], add["r"])),
                                      "t": base["t"], "s": base["s"]}
                keyed.append((t, pose))
            keys = keyed
        out.append((name, duration, keys))
    return out
