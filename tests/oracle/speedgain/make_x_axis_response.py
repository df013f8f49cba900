#!/usr/bin/python3
"""The velocity loop of the simulated default machine's X axis, from its
machine file (sim/ncsim.ini): PI velocity loop, notch filters, one sample of
a first-order current loop on the period's command, a two-mass plant with a spring-damper
and viscous friction, the speed fed back as the backward difference of the
motor angle over the servo period. The velocity loop steps once per servo
period (4500 Hz), as the drive reports its loop periods; the current loop and
the mechanics step twice in each, the current command held for the period.

Written from the model's description, not from the simulator's code path:
the loop is assembled as one linear state-space system at the servo rate.

Besides the loop's own open loop L, it gives what a frequency-response
measurement with an M-sequence sees: the speed command held for H periods
and the speed feedback's sample the mean over the servo periods of the hold
(each period's value the one the loop computes in it), as the drive
decimates. The closed loop T_H of those samples is exact for the held
command; the open loop a measurement derives from command minus feedback is
T_H / (1 - T_H). Band 0 holds the command one servo period, band 1 eight: with
the velocity loop stepped once per period band 0's view is L itself.

Output: response.txt, one line per frequency: f [Hz], then gain [dB] and
phase [deg] of L, of the band-0 view and of the band-1 view; and
features.txt: the crossover of L, the resonance and the anti-resonance.
Usage: /usr/bin/python3 make_x_axis_response.py [machine.ini]  (default: sim/ncsim.ini)
"""
import configparser
import math
import os
import sys

import numpy as np
from scipy.linalg import expm

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
SERVO_HZ = 4500.0
CURRENT_SUBSTEPS = 2  # current-loop steps per servo period
NOTCH_DAMPING = 0.35


def read_axis(path, section="System1.Axis1"):
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    ini.optionxform = str
    with open(path, encoding="utf-8") as f:
        ini.read_string(f.read())
    return ini[section]


def parameters(axis, overrides):
    sv = lambda n, d=0: int(axis.get("SV%d" % n, d))
    p = dict(
        jm=float(axis["MotorInertia"]), jl=float(axis["LoadInertia"]), fr=float(axis["ResonanceHz"]),
        zeta=float(axis["SpringDamping"]), rated=float(axis["RatedCurrent"]), kt=float(axis["TorqueConstant"]),
        fc=float(axis["CurrentLoopHz"]), viscous=float(axis["Viscous"]),
        vgn1=sv(5, 180), via=sv(8, 1000), rng2=sv(20, 100), rng2ex=sv(118, 0),
        fhz=[sv(38), sv(46), sv(87), sv(88)], ssf2=sv(33), ssf6=sv(83))
    p.update(overrides)
    return p


def divisor(r, e):
    if e >= 32768:
        e -= 65536
    if e == 0:
        return r
    if e == -1:
        return r // 1000
    if e >= 1:
        return (r + e * 65536) // 1000
    return (abs(e) * 65536 + r) // 1000


def substep_system(p):
    """A, B, C of the closed velocity loop at the servo rate (input: speed
    command, output: speed feedback) and of the loop opened at the speed error;
    h is the servo period."""
    h = 1.0 / SERVO_HZ
    hc = h / CURRENT_SUBSTEPS
    jm, jl = p["jm"], p["jl"]
    wr = 2 * math.pi * p["fr"]
    k = wr * wr / (1 / jm + 1 / jl)
    c = 2 * p["zeta"] * math.sqrt(k * jm * jl / (jm + jl))
    cur2nm = p["rated"] / 100.0 * p["kt"]
    b = p["viscous"] * cur2nm / (1000.0 * 2 * math.pi / 60.0)
    a = np.array([[0, 1, 0, 0], [-k / jm, -c / jm, k / jm, c / jm], [0, 0, 0, 1],
                  [k / jl, c / jl, -k / jl, -(c + b) / jl]])
    bm = np.array([0, 1 / jm, 0, 0])
    aug = np.zeros((5, 5))
    aug[:4, :4] = a * hc
    aug[:4, 4] = bm * hc
    e = expm(aug)
    phi, gam = e[:4, :4], e[:4, 4]

    kp = p["vgn1"] / divisor(p["rng2"], p["rng2ex"]) * 0.4
    ki = p["via"] / 10.0
    alpha = 1 - math.exp(-2 * math.pi * p["fc"] * hc)
    to_pct = 100.0 / p["rated"]
    notches = []
    depths = [(p["ssf2"] >> 1) & 7, (p["ssf2"] >> 5) & 7, (p["ssf6"] >> 1) & 7, (p["ssf6"] >> 5) & 7]
    for f, d in zip(p["fhz"], depths):
        if not (0 < f < 0.5 / h):
            continue
        centre = 0.0 if d == 0 else 0.5 + d * 0.0625
        kk = 2.0 / h
        w = kk * math.tan(math.pi * f * h)
        zn = centre * NOTCH_DAMPING
        a0 = kk * kk + 2 * NOTCH_DAMPING * w * kk + w * w
        notches.append(((kk * kk + 2 * zn * w * kk + w * w) / a0, (2 * w * w - 2 * kk * kk) / a0,
                        (kk * kk - 2 * zn * w * kk + w * w) / a0, (2 * w * w - 2 * kk * kk) / a0,
                        (kk * kk - 2 * NOTCH_DAMPING * w * kk + w * w) / a0))

    # State: mechanics (4), previous motor angle, integrator, current, delayed command, 4 per notch.
    n = 8 + 4 * len(notches)

    def step(s, u, opened):
        s = np.array(s, dtype=float)
        wfb = (s[0] - s[4]) / h
        ev = u if opened else u - wfb
        i = (kp * ev + s[5]) * to_pct
        nxt = s.copy()
        for q, (b0, b1, b2, a1, a2) in enumerate(notches):
            x1, x2, y1, y2 = s[8 + 4 * q: 12 + 4 * q]
            y = b0 * i + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            nxt[8 + 4 * q: 12 + 4 * q] = [i, x1, y, y1]
            i = y
        nxt[5] = s[5] + kp * ki * ev * h
        nxt[4] = s[0]
        # The current loop's steps on the period's command.
        current, delayed, x = s[6], i, s[:4]
        for _ in range(CURRENT_SUBSTEPS):
            current = current + alpha * (delayed - current)
            x = phi @ x + gam * current * cur2nm
        nxt[6], nxt[7], nxt[:4] = current, delayed, x
        return nxt, wfb

    def linear(opened):
        A = np.zeros((n, n))
        C = np.zeros(n)
        for j in range(n):
            e = np.zeros(n)
            e[j] = 1
            A[:, j], C[j] = step(e, 0.0, opened)
        B, d = step(np.zeros(n), 1.0, opened)
        return A, B, C, d

    return h, linear(False), linear(True)


def response(A, B, C, d, z):
    n = A.shape[0]
    return C @ np.linalg.solve(z * np.eye(n) - A, B) + d


def held_view(system, h, hold, f):
    """The closed loop as samples see it: command held for `hold` servo
    periods, the feedback's sample the mean of the periods of the hold (the
    drive's decimation filter), each period's value the speed the loop
    computes in it; and the open loop derived from it."""
    A, B, C, _ = system
    n = A.shape[0]
    ah = np.linalg.matrix_power(A, hold)
    bh = sum(np.linalg.matrix_power(A, m) @ B for m in range(hold))
    z = np.exp(2j * math.pi * f * hold * h)
    x0 = np.linalg.solve(z * np.eye(n) - ah, bh)  # state at the hold's start per unit command
    instants = range(hold)
    t = 0
    for m in instants:
        t = t + C @ np.linalg.matrix_power(A, m) @ x0 + sum(C @ np.linalg.matrix_power(A, j) @ B for j in range(m))
    t = t / len(instants)
    return t / (1 - t)


def db(x):
    return 20 * math.log10(abs(x))


def unwrap_deg(values):
    return list(np.degrees(np.unwrap(np.radians(values))))


def main():
    machine = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1].endswith(".ini") else os.path.join(ROOT, "sim", "ncsim.ini")
    p = parameters(read_axis(machine), {})
    h, closed, opened = substep_system(p)
    freqs = np.logspace(math.log10(10), math.log10(2250), 400)
    rows = []
    for f in freqs:
        l = response(*opened, np.exp(2j * math.pi * f * h))
        rows.append((f, l, held_view(closed, h, 1, f), held_view(closed, h, 8, f)))
    phases = [unwrap_deg([np.degrees(np.angle(r[k])) for r in rows]) for k in (1, 2, 3)]
    with open(os.path.join(HERE, "response.txt"), "w") as out:
        out.write("# f[Hz] L:gain[dB] phase[deg] band0:gain phase band1:gain phase\n")
        for i, r in enumerate(rows):
            out.write("%.6f %.6f %.6f %.6f %.6f %.6f %.6f\n" % (
                r[0], db(r[1]), phases[0][i], db(r[2]), phases[1][i], db(r[3]), phases[2][i]))
    gains = [db(r[1]) for r in rows]
    cross = next(freqs[i] for i in range(1, len(freqs)) if gains[i - 1] > 0 >= gains[i])
    # The resonance: the gain's highest local peak above the crossover; the
    # anti-resonance: the lowest point below it.
    peaks = [i for i in range(1, len(freqs) - 1) if gains[i - 1] < gains[i] > gains[i + 1] and freqs[i] > cross]
    res = max(peaks, key=lambda i: gains[i])
    anti = min(range(0, res), key=lambda i: gains[i] if freqs[i] > cross else 1e9)
    with open(os.path.join(HERE, "features.txt"), "w") as out:
        out.write("# crossover[Hz] resonance[Hz] anti_resonance[Hz] of the open loop L\n")
        out.write("%.6f %.6f %.6f\n" % (cross, freqs[res], freqs[anti]))
    print("crossover %.2f resonance %.2f anti-resonance %.2f" % (cross, freqs[res], freqs[anti]))
    for f0 in (20, 50, 150, 300, 1000):
        i = int(np.argmin(abs(freqs - f0)))
        print("%7.1f L %7.2f %8.2f  band0 %7.2f %8.2f  band1 %7.2f %8.2f" % (
            freqs[i], db(rows[i][1]), phases[0][i], db(rows[i][2]), phases[1][i], db(rows[i][3]), phases[2][i]))


if __name__ == "__main__":
    main()
