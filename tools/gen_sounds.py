#!/usr/bin/env python3
"""Makes the game's sounds: small mono WAV files under assets/sounds/.

Everything is synthesized from noise, sines and envelopes with a fixed seed
per sound, so running it again gives the same files. Standard library only.

    python3 tools/gen_sounds.py [--out assets/sounds]
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 16000        # short cues
LOOP_RATE = 11025   # ambience and machine loops: low sounds, long files


class Voice:
    """A buffer of float samples with the few operations the cues need."""

    def __init__(self, seconds, rate=RATE):
        self.rate = rate
        self.s = [0.0] * int(seconds * rate)

    def __len__(self):
        return len(self.s)

    def add(self, fn, start=0.0, length=None, gain=1.0):
        a = int(start * self.rate)
        b = len(self.s) if length is None else min(len(self.s), a + int(length * self.rate))
        for i in range(a, b):
            t = (i - a) / self.rate
            self.s[i] += gain * fn(t)

    def normalize(self, peak=0.8):
        m = max(1e-9, max(abs(x) for x in self.s))
        self.s = [x * peak / m for x in self.s]

    def loop_seamless(self, fade=0.5):
        """Folds the tail into the head so the end runs into the start."""
        n = int(fade * self.rate)
        head, body = self.s[:n], self.s[n:]
        for i in range(n):
            k = i / n
            body[len(body) - n + i] = body[len(body) - n + i] * (1 - k) + head[i] * k
        self.s = body


def noise(rng):
    return lambda t: rng.uniform(-1, 1)


def lowpass(samples, amount):
    out, y = [], 0.0
    for x in samples:
        y += amount * (x - y)
        out.append(y)
    return out


def env_ad(attack, decay):
    def e(t):
        if t < attack:
            return t / attack
        return math.exp(-(t - attack) / decay)
    return e


def tone(freq, env, phase=0.0, drift=0.0):
    return lambda t: math.sin(2 * math.pi * (freq + drift * t) * t + phase) * env(t)


def filtered_noise(v, rng, start, length, cutoff, env, gain=1.0):
    n = int(length * v.rate)
    raw = [rng.uniform(-1, 1) for _ in range(n)]
    f = lowpass(raw, cutoff)
    a = int(start * v.rate)
    for i in range(n):
        if a + i < len(v.s):
            v.s[a + i] += gain * f[i] * env(i / v.rate)


# ---------------------------------------------------------------- the cues

def step(rng, surface):
    v = Voice(0.18)
    bright = {"stone": 0.35, "wood": 0.18, "metal": 0.6, "ground": 0.1}[surface]
    filtered_noise(v, rng, 0, 0.18, bright, env_ad(0.004, 0.03))
    v.add(tone(rng.uniform(70, 110), env_ad(0.002, 0.04)), gain=0.6)
    if surface == "metal":
        v.add(tone(rng.uniform(900, 1300), env_ad(0.001, 0.05)), gain=0.25)
    return v


def swing(rng):
    v = Voice(0.35)
    def env(t):
        return math.sin(math.pi * min(t / 0.3, 1.0)) ** 2
    n = len(v)
    raw = [rng.uniform(-1, 1) for _ in range(n)]
    y, out = 0.0, []
    for i, x in enumerate(raw):
        k = 0.05 + 0.4 * math.sin(math.pi * min(i / n / 0.85, 1.0))  # the sweep of the blade
        y += k * (x - y)
        out.append(y * env(i / RATE))
    v.s = out
    return v


def hit(rng):
    v = Voice(0.3)
    filtered_noise(v, rng, 0, 0.3, 0.25, env_ad(0.002, 0.05))
    v.add(tone(rng.uniform(55, 80), env_ad(0.003, 0.09), drift=-60), gain=1.2)
    return v


def groan(rng, seconds=1.4):
    v = Voice(seconds)
    base = rng.uniform(85, 120)
    wob = rng.uniform(3, 6)
    def f(t):
        env = math.sin(math.pi * t / seconds) ** 0.7
        pitch = base * (1 - 0.25 * t / seconds) + 6 * math.sin(2 * math.pi * wob * t)
        s = 0.0
        for h, a in ((1, 1.0), (2, 0.6), (3, 0.4), (5, 0.2)):
            s += a * math.sin(2 * math.pi * pitch * h * t)
        return s * env
    v.add(f)
    filtered_noise(v, rng, 0, seconds, 0.2, lambda t: 0.4 * math.sin(math.pi * t / seconds))
    return v


def beep(freq, seconds):
    v = Voice(seconds)
    v.add(lambda t: math.sin(2 * math.pi * freq * t) * min(1, t / 0.005) * min(1, (seconds - t) / 0.02))
    return v


def click(rng):
    v = Voice(0.05)
    filtered_noise(v, rng, 0, 0.05, 0.7, env_ad(0.0005, 0.006))
    v.add(tone(2400, env_ad(0.0005, 0.01)), gain=0.4)
    return v


def creak(rng, seconds=0.9, low=180, high=320):
    v = Voice(seconds)
    def f(t):
        p = low + (high - low) * t / seconds
        buzz = math.sin(2 * math.pi * p * t) + 0.5 * math.sin(2 * math.pi * p * 2.01 * t)
        grain = 0.5 + 0.5 * math.sin(2 * math.pi * 23 * t)
        return buzz * grain * math.sin(math.pi * t / seconds)
    v.add(f)
    return v


def clunk(rng, pitch=140):
    v = Voice(0.4)
    v.add(tone(pitch, env_ad(0.002, 0.08)))
    v.add(tone(pitch * 2.7, env_ad(0.001, 0.03)), gain=0.4)
    filtered_noise(v, rng, 0, 0.1, 0.4, env_ad(0.001, 0.02), gain=0.6)
    return v


def chime(notes, step_s=0.12, decay=0.35):
    v = Voice(step_s * len(notes) + decay * 3)
    for i, f in enumerate(notes):
        v.add(tone(f, env_ad(0.004, decay)), start=i * step_s)
        v.add(tone(f * 2, env_ad(0.004, decay / 2)), start=i * step_s, gain=0.3)
    return v


def hiss(rng, seconds, cutoff=0.6, rate=RATE, swell=True):
    v = Voice(seconds, rate)
    env = (lambda t: min(1, t / 0.15) * min(1, (seconds - t) / 0.2)) if swell else (lambda t: 1.0)
    filtered_noise(v, rng, 0, seconds, cutoff, env)
    return v


def drone(rng, seconds, freqs, noise_gain, cutoff, pulse=0.0):
    v = Voice(seconds + 0.5, LOOP_RATE)
    for f in freqs:
        ph = rng.uniform(0, 6.28)
        v.add(lambda t, f=f, ph=ph: math.sin(2 * math.pi * f * t + ph) * (0.6 + 0.4 * math.sin(2 * math.pi * 0.13 * t + ph)),
              gain=1.0 / len(freqs))
    filtered_noise(v, rng, 0, seconds + 0.5, cutoff, lambda t: 1.0, gain=noise_gain)
    if pulse:
        # A heartbeat under the chase.
        period = 60.0 / pulse
        def beat(t):
            p = t % period
            return (math.exp(-p / 0.05) * math.sin(2 * math.pi * 55 * p) +
                    0.7 * math.exp(-max(0, p - 0.18) / 0.05) * math.sin(2 * math.pi * 50 * p) * (p > 0.18))
        v.add(beat, gain=0.9)
    v.loop_seamless(0.5)
    return v


def machine_loop(rng, seconds, hum):
    v = Voice(seconds + 0.5, LOOP_RATE)
    v.add(lambda t: math.sin(2 * math.pi * hum * t) * 0.6 + 0.3 * math.sin(2 * math.pi * hum * 2 * t))
    filtered_noise(v, rng, 0, seconds + 0.5, 0.1, lambda t: 0.5 + 0.2 * math.sin(2 * math.pi * 2 * t))
    v.loop_seamless(0.5)
    return v


def rise(rng, seconds, lo, hi):
    v = Voice(seconds)
    def f(t):
        p = lo + (hi - lo) * (t / seconds) ** 2
        return math.sin(2 * math.pi * p * t) * min(1, t / 0.05) * (0.3 + 0.7 * t / seconds)
    v.add(f)
    filtered_noise(v, rng, 0, seconds, 0.3, lambda t: 0.5 * t / seconds)
    return v


def boom(rng):
    v = Voice(1.0)
    v.add(tone(60, env_ad(0.005, 0.3), drift=-30), gain=1.2)
    filtered_noise(v, rng, 0, 1.0, 0.15, env_ad(0.003, 0.25))
    return v


def scream(rng, seconds=1.2):
    v = Voice(seconds)
    def f(t):
        p = 420 - 220 * t / seconds + 25 * math.sin(2 * math.pi * 7 * t)
        return (math.sin(2 * math.pi * p * t) + 0.5 * math.sin(2 * math.pi * p * 1.5 * t)) * math.sin(math.pi * t / seconds)
    v.add(f)
    filtered_noise(v, rng, 0, seconds, 0.5, lambda t: 0.5 * math.sin(math.pi * t / seconds))
    return v


def breath(rng, seconds=4.0):
    """A slow, wet breathing loop: two noise swells a cycle."""
    v = Voice(seconds + 0.5, LOOP_RATE)
    cycle = (seconds + 0.5) / 2
    def env(t):
        p = (t % cycle) / cycle
        inhale = math.sin(math.pi * min(p / 0.4, 1.0)) ** 2 if p < 0.4 else 0.0
        exhale = math.sin(math.pi * (p - 0.45) / 0.5) ** 2 if 0.45 <= p < 0.95 else 0.0
        return 0.6 * inhale + exhale
    filtered_noise(v, rng, 0, seconds + 0.5, 0.08, env)
    v.add(lambda t: 0.25 * math.sin(2 * math.pi * 48 * t) * env(t))
    v.loop_seamless(0.5)
    return v


def fall(rng, seconds, hi, lo):
    """A falling sweep: a cast cut short, a spring pulling back."""
    v = Voice(seconds)
    def f(t):
        p = hi + (lo - hi) * (t / seconds) ** 0.5
        return math.sin(2 * math.pi * p * t) * min(1, t / 0.01) * (1 - t / seconds)
    v.add(f)
    filtered_noise(v, rng, 0, seconds, 0.3, lambda t: 0.4 * (1 - t / seconds))
    return v


def sounds():
    """Name -> function of a seeded random source giving a Voice. The names
    are the ones the game plays ("sfx/step_stone_1"): the folder under
    assets/sounds/ and the file's stem."""
    table = {}
    for surface in ("stone", "wood", "metal", "ground"):
        for i in range(1, 4):
            table[f"step_{surface}_{i}"] = lambda r, s=surface: step(r, s)
    for i in range(1, 4):
        table[f"woosh_{i}"] = swing
        table[f"hit_{i}"] = hit
        table[f"zombie_groan_{i}"] = groan
    for i in range(1, 3):
        table[f"body_hit_{i}"] = hit
        table[f"zombie_attack_{i}"] = lambda r: groan(r, 0.6)
    table.update({
        "zombie_death": lambda r: groan(r, 2.0),
        "beep": lambda r: beep(1320, 0.16),
        "tick": lambda r: beep(880, 0.04),
        "click": click,
        "door_open": creak,
        "door_lock": lambda r: clunk(r, 120),
        "door_unlock": lambda r: clunk(r, 200),
        "steam_loop": lambda r: hiss(r, 3.0, 0.8, LOOP_RATE, swell=False),
        "steam_stop": lambda r: hiss(r, 0.6, 0.5),
        "spikes_hit": lambda r: clunk(r, 300),
        "spinner_hit": hit,
        "pick": lambda r: chime([660, 990]),
        "drop": lambda r: clunk(r, 90),
        "place_item": lambda r: chime([523, 659, 784]),
        "task_complete": lambda r: chime([523, 659, 784, 1047], 0.1, 0.5),
        "lift_doors": lambda r: creak(r, 2.0, 90, 140),
        "lift_button": lambda r: beep(660, 0.12),
        "lift_loop": lambda r: machine_loop(r, 3.0, 58),
        "lift_stop": lambda r: clunk(r, 70),
        "respawn": lambda r: chime([392, 523, 659], 0.08, 0.3),
        "freeze": lambda r: rise(r, 0.8, 1800, 400),
        "slow": lambda r: rise(r, 0.6, 300, 120),
        "heal": lambda r: chime([784, 988, 1175], 0.07, 0.25),
        "lobby_enter": lambda r: chime([440, 554], 0.1, 0.3),
        "aoe_cast": lambda r: rise(r, 1.5, 80, 400),
        "aoe_cancel": lambda r: fall(r, 0.5, 400, 90),
        "aoe_blast": boom,
        "monster_breath": breath,
        "monster_death": scream,
        "monster_hurt": lambda r: scream(r, 0.4),
        "head_launch": swing,
        "head_return": lambda r: fall(r, 0.45, 900, 250),
        "head_hit": hit,
        "ambience_day": lambda r: drone(r, 6.0, [55, 82.5, 110], 0.25, 0.03),
        "ambience_night": lambda r: drone(r, 6.0, [41, 43.5, 61.5], 0.4, 0.02),
        "ambience_chase": lambda r: drone(r, 6.0, [49, 73.5, 98, 104], 0.3, 0.05, pulse=120),
    })
    return {"sfx/" + name: make for name, make in table.items()}


def write(path, v):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(v.rate)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, x)) * 32767)) for x in v.s))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "sounds"))
    args = parser.parse_args()
    total = 0
    for name, make in sorted(sounds().items()):
        # A seed per name: one cue can change without changing the others.
        rng = random.Random(sum(ord(c) * 31 ** i for i, c in enumerate(name)) & 0xFFFFFFFF)
        v = make(rng)
        stem = os.path.basename(name)
        v.normalize(0.5 if stem.startswith("ambience") or stem.endswith("breath") else 0.8)
        path = os.path.join(args.out, name + ".wav")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, v)
        total += os.path.getsize(path)
    print(f"{len(sounds())} sounds, {total // 1024} KiB in {os.path.normpath(args.out)}")


if __name__ == "__main__":
    main()
