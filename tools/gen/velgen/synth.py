"""A small deterministic sequencer and synthesiser: score (TOML) -> stereo float buffers."""
import math

NOTE_INDEX = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
CHORD_KINDS = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "sus4": (0, 5, 7),
               "dim": (0, 3, 6), "maj7": (0, 4, 7, 11)}
TABLE_SIZE = 2048


def midi(name):
    """'A4', 'C#5', 'Bb3' -> MIDI note number."""
    letter, rest = name[0].upper(), name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + NOTE_INDEX[letter] + shift


def freq(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def chord_notes(name, octave):
    """'Am' at octave 3 -> MIDI notes of the triad (root in that octave)."""
    root = name[0].upper()
    rest = name[1:]
    if rest[:1] in ("#", "b"):
        root += rest[0]
        rest = rest[1:]
    if rest not in CHORD_KINDS:
        raise ValueError("unknown chord %s" % name)
    base = midi(root + str(octave))
    return [base + i for i in CHORD_KINDS[rest]]


def parse_melody(text):
    """'E5:1.5 D5:0.5 r:1 | ...' -> [(midi or None, beats)]; bars separated by | are only for reading."""
    out = []
    for token in text.replace("|", " ").split():
        pitch, _, beats = token.partition(":")
        out.append((None if pitch == "r" else midi(pitch), float(beats or 1)))
    return out


class Noise:
    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def _table(harmonics):
    t = [0.0] * TABLE_SIZE
    for n, a in harmonics:
        for i in range(TABLE_SIZE):
            t[i] += a * math.sin(2 * math.pi * n * i / TABLE_SIZE)
    peak = max(abs(v) for v in t) or 1
    return [v / peak for v in t]


TABLES = {
    "sine": _table([(1, 1.0)]),
    "soft_saw": _table([(n, 1.0 / n) for n in range(1, 9)]),
    "hollow": _table([(n, 1.0 / n) for n in range(1, 10, 2)]),
    "organ": _table([(1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12)]),
    "flute": _table([(1, 1.0), (2, 0.25), (3, 0.08)]),
}


def _osc(table, f, n, sr, vibrato=0.0, vib_rate=5.0, phase=0.0):
    out = [0.0] * n
    step = f * TABLE_SIZE / sr
    pos = phase * TABLE_SIZE
    if vibrato:
        w = 2 * math.pi * vib_rate / sr
        for i in range(n):
            out[i] = table[int(pos) & (TABLE_SIZE - 1)]
            pos += step * (1 + vibrato * math.sin(w * i) * min(1.0, i / (0.3 * sr)))
    else:
        for i in range(n):
            out[i] = table[int(pos) & (TABLE_SIZE - 1)]
            pos += step
    return out


def _envelope(n, sr, attack, release, sustain_level=1.0, decay=0.0):
    a, r = max(1, int(attack * sr)), max(1, int(release * sr))
    d = int(decay * sr)
    env = [0.0] * n
    for i in range(n):
        if i < a:
            v = i / a
        elif d and i < a + d:
            v = 1 - (1 - sustain_level) * (i - a) / d
        else:
            v = sustain_level
        if i > n - r:
            v *= max(0.0, (n - i) / r)
        env[i] = v
    return env


def _lowpass(x, cutoff, sr):
    k = 1 - math.exp(-2 * math.pi * cutoff / sr)
    y, out = 0.0, [0.0] * len(x)
    for i, v in enumerate(x):
        y += k * (v - y)
        out[i] = y
    return out


def render_note(inst, note, dur, sr, seed=0, velocity=1.0):
    """One note of an instrument: returns a list of samples (its tail may outlast dur)."""
    f = freq(note) if note is not None else 0
    if inst == "pad":
        n = int((dur + 1.2) * sr)
        a = _osc(TABLES["soft_saw"], f, n, sr, phase=0.1)
        b = _osc(TABLES["soft_saw"], f * 1.004, n, sr, phase=0.6)
        c = _osc(TABLES["sine"], f * 0.5, n, sr)
        env = _envelope(n, sr, 0.6, 1.4)
        mixed = [(x + y) * 0.35 + z * 0.3 for x, y, z in zip(a, b, c)]
        return [v * e * velocity for v, e in zip(_lowpass(mixed, 1400, sr), env)]
    if inst == "harp" or inst == "pluck":
        n = int((dur + (1.5 if inst == "harp" else 0.25)) * sr)
        period = max(2, int(round(sr / f)))
        rnd = Noise(seed + note)
        buf = [rnd.next() for _ in range(period)]
        buf = _lowpass(buf, 3500 if inst == "harp" else 6000, sr)
        out = [0.0] * n
        damp = 0.996 if inst == "harp" else 0.985
        j = 0
        for i in range(n):
            nxt = (j + 1) % period
            v = buf[j]
            buf[j] = damp * 0.5 * (v + buf[nxt])
            out[i] = v
            j = nxt
        if inst == "pluck":
            off = int(dur * sr)
            for i in range(off, n):
                out[i] *= max(0.0, 1 - (i - off) / (0.25 * sr))
        return [v * velocity for v in out]
    if inst == "flute":
        n = int((dur + 0.25) * sr)
        tone = _osc(TABLES["flute"], f, n, sr, vibrato=0.006)
        rnd = Noise(seed)
        breath = _lowpass([rnd.next() for _ in range(n)], 2500, sr)
        env = _envelope(n, sr, 0.07, 0.3, 0.85, 0.15)
        return [(t * 0.9 + b * 0.08) * e * velocity for t, b, e in zip(tone, breath, env)]
    if inst == "bell":
        n = int((dur + 2.0) * sr)
        out = [0.0] * n
        for ratio, amp, decay in ((1, 1.0, 1.6), (2.0, 0.4, 0.9), (2.76, 0.3, 0.6), (5.4, 0.12, 0.3)):
            w = 2 * math.pi * f * ratio / sr
            k = math.exp(-1 / (decay * sr))
            g = amp
            for i in range(n):
                out[i] += g * math.sin(w * i)
                g *= k
        att = int(0.004 * sr)
        for i in range(att):
            out[i] *= i / att
        return [v * 0.45 * velocity for v in out]
    if inst == "lead":
        n = int((dur + 0.2) * sr)
        a = _osc(TABLES["soft_saw"], f, n, sr, vibrato=0.004)
        b = _osc(TABLES["hollow"], f * 1.003, n, sr)
        env = _envelope(n, sr, 0.03, 0.2, 0.75, 0.2)
        mixed = [(x * 0.6 + y * 0.4) * e for x, y, e in zip(a, b, env)]
        return [v * velocity for v in _lowpass(mixed, 2600, sr)]
    if inst == "bass":
        n = int((dur + 0.1) * sr)
        a = _osc(TABLES["organ"], f, n, sr)
        env = _envelope(n, sr, 0.01, 0.1, 0.7, 0.25)
        return [math.tanh(1.6 * x) * e * 0.8 * velocity for x, e in zip(_lowpass(a, 900, sr), env)]
    if inst in ("kick", "tom"):
        n = int((0.45 if inst == "kick" else 0.5) * sr)
        f0, f1, tau = (130.0, 42.0, 0.05) if inst == "kick" else (200.0 * (1 + 0.1 * (seed % 3)), 95.0, 0.12)
        out, ph = [0.0] * n, 0.0
        for i in range(n):
            t = i / sr
            ff = f1 + (f0 - f1) * math.exp(-t / tau)
            ph += 2 * math.pi * ff / sr
            out[i] = math.sin(ph) * math.exp(-t / (0.18 if inst == "kick" else 0.25))
        return [v * velocity for v in out]
    if inst in ("snare", "hat", "shaker", "step", "click"):
        rnd = Noise(seed + 17)
        length = {"snare": 0.25, "hat": 0.09, "shaker": 0.12, "step": 0.22, "click": 0.05}[inst]
        n = int(length * sr)
        raw = [rnd.next() for _ in range(n)]
        out = [0.0] * n
        if inst == "snare":
            body = _lowpass(raw, 5000, sr)
            for i in range(n):
                t = i / sr
                out[i] = body[i] * math.exp(-t / 0.07) * 0.7 + math.sin(2 * math.pi * 185 * t) * math.exp(-t / 0.05) * 0.5
        elif inst in ("hat", "shaker"):
            lp = _lowpass(raw, 7000 if inst == "hat" else 4000, sr)
            tau = 0.03 if inst == "hat" else 0.04
            att = int(0.01 * sr) if inst == "shaker" else 1
            for i in range(1, n):
                v = (raw[i] - lp[i]) if inst == "hat" else (lp[i] - _prev(lp, i))
                out[i] = v * math.exp(-i / sr / tau) * min(1.0, i / att) * (1.0 if inst == "hat" else 3.0)
        elif inst == "step":
            # a heel thud and the crunch of grit under the sole, each step a little different
            thud = _lowpass(_lowpass(raw, 180 + 40 * (seed % 4), sr), 300, sr)
            grit = _lowpass(raw, 3000 + 500 * (seed % 3), sr)
            grit_hp = [g - l for g, l in zip(grit, _lowpass(raw, 800, sr))]
            for i in range(n):
                t = i / sr
                out[i] = thud[i] * 9.0 * math.exp(-t / 0.035) + grit_hp[i] * 1.1 * math.exp(-max(0.0, t - 0.02) / 0.06) * min(1.0, t / 0.015)
        else:  # click: a small wooden tick
            for i in range(n):
                t = i / sr
                out[i] = (math.sin(2 * math.pi * 1850 * t) * 0.8 + math.sin(2 * math.pi * 3900 * t) * 0.3) * math.exp(-t / 0.008) \
                    + raw[i] * 0.25 * math.exp(-t / 0.002)
        return [v * velocity for v in out]
    raise ValueError("unknown instrument %s" % inst)


def _prev(x, i):
    return x[i - 1] if i else 0.0


def _events(score, track):
    """Yields (start beat, midi or None, beats) of one track over the whole piece."""
    bpb = score.get("beats_per_bar", 4)
    chords = score.get("chords", [])
    bars_per_section = len(chords) or track.get("bars", 1)
    sections = track.get("sections", list(range(1, score.get("sections", 1) + 1)))
    play = track["play"]
    transpose = track.get("transpose", 0)
    for sec in sections:
        first_bar = (sec - 1) * bars_per_section
        if play == "melody":
            beat = first_bar * bpb
            for note, beats in parse_melody(track["notes"]):
                if note is not None:
                    yield beat, note + transpose, beats * track.get("legato", 0.95)
                beat += beats
            continue
        for b in range(bars_per_section):
            start = (first_bar + b) * bpb
            chord = chord_notes(chords[b], track.get("octave", 3)) if chords else []
            if play == "chords":
                for note in chord[:3]:
                    yield start, note + transpose, bpb
            elif play == "arpeggio":
                tones = chord[:3] + [c + 12 for c in chord[:3]] + [c + 24 for c in chord[:3]]
                step = track.get("step", 0.5)
                for k, idx in enumerate(track["pattern"]):
                    if idx is not None and idx >= 0:
                        yield start + k * step, tones[idx] + transpose, step * track.get("legato", 1.0)
            elif play == "bass":
                step = track.get("step", 2)
                for k, idx in enumerate(track["pattern"]):
                    if idx >= 0:
                        yield start + k * step, chord[0] + (12 if idx == 1 else (7 if idx == 2 else 0)) + transpose, \
                            step * track.get("legato", 0.9)
            elif play == "drums":
                step = track.get("step", 0.25)
                for k, ch in enumerate(track["pattern"]):
                    if ch in "xX":
                        yield start + k * step, (1 if ch == "X" else 0), step
            else:
                raise ValueError("unknown play mode %s" % play)


def render(score):
    """Returns (sample rate, left, right) of the whole score, tails wrapped round when it loops."""
    sr = score.get("rate", 22050)
    bpm = score["tempo"]
    beat_s = 60.0 / bpm
    bpb = score.get("beats_per_bar", 4)
    bars = score.get("bars") or len(score.get("chords", [])) * score.get("sections", 1)
    total = int(round(bars * bpb * beat_s * sr))
    left, right = [0.0] * total, [0.0] * total
    loop = score.get("loop", False)
    cache = {}
    for ti, track in enumerate(score["track"]):
        inst = track["instrument"]
        gain = track.get("gain", 0.3)
        pan = track.get("pan", 0.0)
        gl, gr = gain * math.sqrt((1 - pan) / 2), gain * math.sqrt((1 + pan) / 2)
        humanise = Noise(ti + 101)
        for idx, (beat, note, beats) in enumerate(_events(score, track)):
            accent = 1.0
            drum = track["play"] == "drums"
            if drum:
                accent = 1.0 if note else track.get("ghost", 0.55)
            dur = beats * beat_s
            variant = idx % track.get("variants", 1)
            key = (inst, note if not drum else None, round(dur, 4), variant)
            if key not in cache:
                cache[key] = render_note(inst, None if drum else note, dur, sr, seed=variant * 7 + ti)
            samples = cache[key]
            vel = accent * (1 - track.get("jitter", 0.08) * (humanise.next() + 1) / 2)
            start = int(round(beat * beat_s * sr))
            kl, kr = gl * vel, gr * vel
            pos, rest = start, samples
            while rest and pos < total:
                end = min(total, pos + len(rest))
                seg = rest[:end - pos]
                left[pos:end] = [a + v * kl for a, v in zip(left[pos:end], seg)]
                right[pos:end] = [a + v * kr for a, v in zip(right[pos:end], seg)]
                rest = rest[end - pos:]
                if not loop:
                    break
                pos = 0  # a looping piece carries its tails over to its start
    return sr, left, right
