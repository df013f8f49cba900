#!/usr/bin/python3
"""Position loop of the simulated default machine's X, Y and Z axes on the position tuning's
after-interpolation rapid program, stepped as the drive runs it.

Every figure comes from the machine file (sim/ncsim.ini) and the loop structure the simulator
documents for a servo axis (sim/servo_axis.h):
  servo period T = 1/4500 s; the velocity loop runs once in each, the current loop and the
    mechanics two sub-steps h = T/2;
  position loop, once per period: droop e = command - position feedback (the motor's encoder,
    RNG1 thousand pulses per turn), lead from PGN2 to VQJC as a first-order lag of e sampled at
    T, speed reference w = PGN1 (r e + (1 - r) lag) / (PIT / 2 pi), r = VQJC / PGN2;
  velocity loop, every period: speed feedback = backward difference of the motor angle
    quantised to RNG2 thousand pulses per turn; PI with Kp = VGN1 / RNG2 x 0.4 [A per rad/s],
    integral corner VIA / 10 [rad/s], integrated after the output (no integration further
    into the current limit MaxCurrent);
  current, every sub-step: the period's command through a first-order lag of CurrentLoopHz;
  mechanics: motor and load inertia on a spring-damper of ResonanceHz and SpringDamping,
    stepped exactly over a sub-step with the torque held; viscous friction on the load;
    Coulomb friction on the load turning over FrictionDistance / 3 (Dahl); gravity.
The command is the program the position tuning measures with as the program generator writes it
by default (G0a.eia: G00 X350., G04 X0.5, G00 X-350., G04 X0.5): each move at the axis's rapid
feed, through the moving averages of G0tL and G0t1; the dwell starts once the averages have
settled after the move before (an exact stop).
The NC records every eight servo periods (16/9 ms); the overshoot figures follow the
position tuning's evaluation of two moves on that record.

Beside the stepped model stand two closed forms it must meet:
  steady droop at the rapid feed: v / PGN1 (the PI velocity loop takes up the friction);
  the plant's torque at the end of the acceleration over the rated torque: (J a + viscous at
  full speed + Coulomb + gravity) / (Kt x rated current), a = v / G0tL, J = motor + load.
Left out: the current noise (0.05 % rms) and the backlash (it lies between load and table,
outside the loops).

Output: per axis and PGN1 (the shipped gain and two of the gain table above it, with PGN2 and
VQJC by the tuning's relations) one line of
  axis PGN1 v[mm/s] droop_closed[mm] droop_model[mm] torque_closed[%] peak_cmd[%] peak_fb[%]
  acc+ acc- dec+ dec- [um] (-2: plateau too short to tell) plateau+ plateau- [s]
where a plateau is the time the speed command stays above 95 % of its peak: the evaluation
tells no acceleration figure from one shorter than 0.3 s.
"""
import configparser
import math
import os

import sys

import numpy as np
from scipy.linalg import expm

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from overshoot_evaluation import evaluate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MACHINE = os.path.join(HERE, "..", "..", "..", "sim", "ncsim.ini")
TICK = 1.0 / 4500
SUB = TICK / 2
RECORD = 8              # servo periods per recorded sample
STROKE = 350.0          # mm, the program generator's rapid stroke of the position tuning
DWELL = 0.5             # s, the program generator's dwell after each move
GAINS = (33, 47, 80)    # PGN1: the shipped gain, and two of the gain table above it


def first(value):
    return float(value.split(",")[0].split(";")[0])


def axes():
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    ini.optionxform = str
    ini.read(MACHINE)
    out = []
    for n in (1, 2, 3):
        s = ini["System1.Axis%d" % n]
        sv = {int(k[2:]): first(v) for k, v in s.items() if k.startswith("SV")}
        out.append({
            "name": s["Name"], "rapid": first(s["rapid"]), "g0tl": first(s["G0tL"]), "g0t1": first(s["G0t1"]),
            "jm": first(s["MotorInertia"]), "jl": first(s["LoadInertia"]), "fr": first(s["ResonanceHz"]),
            "zeta": first(s["SpringDamping"]), "rated": first(s["RatedCurrent"]), "kt": first(s["TorqueConstant"]),
            "imax": first(s["MaxCurrent"]), "fc_hz": first(s["CurrentLoopHz"]), "coulomb": first(s["Coulomb"]),
            "viscous": first(s["Viscous"]), "fdist": first(s["FrictionDistance"]),
            "gravity": first(s.get("Gravity", "0")),
            "pgn1": sv[3], "pgn2": sv[4], "vgn1": sv[5], "via": sv[8], "pit": sv[18], "rng1": sv[19],
            "rng2": sv[20], "vqjc": sv[57], "pc1": sv[1], "pc2": sv[2],
        })
    return out


def command(a):
    """Command position [mm] per servo period: rest, +stroke, settle and dwell, -stroke, settle and dwell."""
    speed = a["rapid"] / 60.0 * TICK
    n_move = int(math.ceil(STROKE / speed))
    n1 = max(1, int(round(a["g0tl"] * 4.5)))
    n2 = max(1, int(round(a["g0t1"] * 4.5)))
    settle = n1 + n2 - 1 + int(round(DWELL / TICK))
    def move(sign):
        steps = np.full(n_move, sign * speed)
        steps[-1] = sign * (STROKE - speed * (n_move - 1))
        return steps
    rest = int(round(0.05 / TICK))
    steps = np.concatenate([np.zeros(rest), move(1), np.zeros(settle), move(-1), np.zeros(settle + rest)])
    raw = np.cumsum(steps)
    for n in (n1, n2):
        raw = np.convolve(np.concatenate([np.zeros(n - 1), raw]), np.ones(n) / n, mode="valid")
    return raw


def mechanics(a):
    jm, jl = a["jm"], a["jl"]
    wr = 2 * math.pi * a["fr"]
    k = wr * wr / (1 / jm + 1 / jl)
    c = 2 * a["zeta"] * math.sqrt(k * jm * jl / (jm + jl))
    b = a["viscous"] / 100.0 * a["rated"] * a["kt"] / (1000.0 * 2 * math.pi / 60.0)
    m = np.zeros((6, 6))
    m[0, 1] = 1
    m[1, :] = [-k / jm, -c / jm, k / jm, c / jm, 1 / jm, 0]
    m[2, 3] = 1
    m[3, :] = [k / jl, c / jl, -k / jl, -(c + b) / jl, 0, 1 / jl]
    e = expm(m * SUB)
    return e[:4, :4], e[:4, 4], e[:4, 5]


def run(a):
    """The loops along the command; per period the droop [mm], speed command [r/min],
    current command and current [% of rated]."""
    cmd = command(a)
    phi, gm, gl = mechanics(a)
    mm_per_rad = a["pit"] * a["pc1"] / a["pc2"] / (2 * math.pi)
    pos_pulses, spd_pulses = a["rng1"] * 1000, a["rng2"] * 1000
    kp = a["vgn1"] / a["rng2"] * 0.4
    ki = a["via"] / 10.0
    to_pct = 100.0 / a["rated"]
    cur2nm = a["rated"] / 100.0 * a["kt"]
    lead_alpha = 1 - math.exp(-a["vqjc"] * TICK)
    r = a["vqjc"] / a["pgn2"]
    cur_alpha = 1 - math.exp(-2 * math.pi * a["fc_hz"] * SUB)
    d0 = a["fdist"] / 3.0

    theta = cmd[0] / mm_per_rad
    x = np.array([theta, 0.0, theta, 0.0])
    integ = a["gravity"] / to_pct
    current = delayed = a["gravity"]
    friction = 0.0
    lead = 0.0
    q_prev = math.floor(x[0] * spd_pulses / (2 * math.pi)) * 2 * math.pi / spd_pulses
    out = np.zeros((cmd.size, 4))
    for n, c_mm in enumerate(cmd):
        fb = math.floor(x[0] * pos_pulses / (2 * math.pi)) * 2 * math.pi / pos_pulses * mm_per_rad
        e = c_mm - fb
        lead += lead_alpha * (e - lead)
        w_ref = a["pgn1"] * (r * e + (1 - r) * lead) / mm_per_rad
        q = math.floor(x[0] * spd_pulses / (2 * math.pi)) * 2 * math.pi / spd_pulses
        w_fb = (q - q_prev) / TICK
        q_prev = q
        ev = w_ref - w_fb
        raw = (kp * ev + integ) * to_pct
        i_cmd = min(max(raw, -a["imax"]), a["imax"])
        if raw == i_cmd or np.sign(ev) != np.sign(raw):
            integ += kp * ki * ev * TICK
        delayed = i_cmd
        for _ in range(2):
            current += cur_alpha * (delayed - current)
            load_before = x[2]
            tl = -(friction + a["gravity"]) * cur2nm
            x = phi @ x + gm * (current * cur2nm) + gl * tl
            dx = (x[2] - load_before) * mm_per_rad
            if a["coulomb"] > 0 and dx != 0:
                target = a["coulomb"] if dx > 0 else -a["coulomb"]
                friction = target + (friction - target) * math.exp(-abs(dx) / d0)
        out[n] = [e, w_ref * 60 / (2 * math.pi), i_cmd, current]
    return out


def plateaus(t, v):
    """How long the speed command stays above 95 % of its peak in each direction [s]."""
    up = np.nonzero(v > 0.95 * v.max())[0]
    down = np.nonzero(v < 0.95 * v.min())[0]
    return t[up[-1]] - t[up[0]], t[down[-1]] - t[down[0]]


def main():
    print("# axis PGN1 v[mm/s] droop_closed[mm] droop_model[mm] torque_closed[%] peak_cmd[%] peak_fb[%] "
          "acc+ acc- dec+ dec- [um] plateau+ plateau- [s]")
    for shipped in axes():
        for pgn1 in GAINS if GAINS[0] == shipped["pgn1"] else (shipped["pgn1"],) + GAINS[1:]:
            a = dict(shipped, pgn1=pgn1, pgn2=(pgn1 * 8) // 3, vqjc=pgn1 * 6)
            out = run(a)
            v = a["rapid"] / 60.0
            droop_closed = v / a["pgn1"]
            speed_cmd = out[:, 1]
            w_full = v / (a["pit"] / (2 * math.pi))
            rpm_full = w_full * 60 / (2 * math.pi)
            steady = np.abs(np.abs(speed_cmd) - rpm_full) < 0.001 * rpm_full
            droop_model = float(np.median(np.abs(out[steady, 0])))
            j = a["jm"] + a["jl"]
            torque = j * w_full / (a["g0tl"] / 1000.0) + \
                a["viscous"] / 100.0 * a["rated"] * a["kt"] * (rpm_full / 1000.0) + \
                (a["coulomb"] + a["gravity"]) / 100.0 * a["rated"] * a["kt"]
            torque_pct = torque / (a["kt"] * a["rated"]) * 100.0
            rec = out[::RECORD]
            t = np.arange(rec.shape[0]) * TICK * RECORD
            figures = evaluate(t, rec[:, 0] / 1000.0, rec[:, 1])
            fmt = lambda x: "-2" if x == -2.0 else "%.3f" % (x * 1e6)
            print("%s %d %.3f %.4f %.4f %.2f %.2f %.2f %s %.3f %.3f" % (
                a["name"], a["pgn1"], v, droop_closed, droop_model, torque_pct,
                float(np.abs(rec[:, 2]).max()), float(np.abs(rec[:, 3]).max()),
                " ".join(fmt(f) for f in figures), *plateaus(t, rec[:, 1])))


if __name__ == "__main__":
    main()
