#!/usr/bin/python3
"""The tandem pair of the simulated tandem machine (sim/machines/tandem.ini:
Y, System1.Axis2, the master, and V, System1.Axis4, the slave) as one load
driven by two motors, and what BodeScan and FrameBode measure on it.

Mechanics: each motor reaches the load through its own screw, a
spring-damper tuned so that the axis's own motor and load inertia resonate at
its ResonanceHz with its SpringDamping; the load is one rigid body of both
axes' LoadInertia (each the share its motor carries), with both axes' viscous
friction on it. Written from that description as a six-state linear system
(both motor angles and speeds, the load's angle and speed) and discretised
exactly over the current loop's step, not from the simulator's code path.

Drives: each closes its own loops on its own motor: the position loop (PGN1
with the lead PGN2 / VQJC as the measurements set them: 15, 40, 90), the PI
velocity loop once per servo period on the backward difference of its motor
angle, the current command held for the period and the first-order current
loop stepping twice in it. The pair is excited as the frequency-response
engine excites it: the same M-sequence on both drives (the same amplitude in
each drive's units, both turning the same way), at the speed command for
BodeScan and at the current command for FrameBode. The engine samples the
master; when the user chose the slave it takes the slave's channels of the
same recording (the slave-data flag), so both views are given.

What a measurement sees: band 0 holds each bit one servo period, band 1
eight, every sample of a speed or a current the mean over the periods of the
hold; BodeScan's open loop is the sampled drive's speed feedback over its speed
command minus its feedback, FrameBode's machine response its speed feedback
[rad/s] over its current command [N m]; the bands are joined as the
engine joins them (../bodescan/make_measured_view.py). Beside the views: L,
the sampled drive's loop opened at its speed error with the other's loops
closed, and the pair's rigid-body inertia per motor, Jm + (Jl_Y + Jl_V) / 2.

The Coulomb friction is left out, as the tandem tests switch it off.

Output: pair_model.txt: a header, then per view (master, slave) the
BodeScan line (joined crossover [Hz], phase margin [deg], gain margin [dB], resonance and anti-resonance
[Hz]; L's crossover, phase margin, gain margin) and the FrameBode line (the
joined machine response's 0 dB crossing [Hz], 1 / (2 pi fc) [kg cm2], the
rigid-body inertia per motor [kg cm2], its first anti-resonance and first
resonance above the crossing [Hz]); and, for comparison, the same figures of
Y alone as an unconnected axis.
pair_points.txt: the machine response one sample per servo period (the
master's speed feedback over its current command, the current excitation
changed every period, as in band 0) at the frequencies the simulator's tests
drive the pair with, for the master's view and for Y alone.
Usage: /usr/bin/python3 pair_model.py [machine.ini]  (default: sim/machines/tandem.ini)
"""
import configparser
import importlib.util
import math
import os
import sys

import numpy as np
from scipy.linalg import expm

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
SERVO_HZ = 4500.0
CURRENT_SUBSTEPS = 2
SLOW_HOLD = 8
KGM2_TO_KGCM2 = 1.0e4
# The fixed position loop both measurements set on both axes.
MEASURING_LOOP = dict(pgn1=15, pgn2=40, vqjc=90)
MASTER, SLAVE = "System1.Axis2", "System1.Axis4"
# Frequencies of sim/tests/tandem_test.cpp [Hz]: whole periods of the servo rate.
POINT_HZ = (20.0, 60.0, 150.0, 300.0, 900.0)


def load_join():
    spec = importlib.util.spec_from_file_location("joined_view", os.path.join(HERE, "..", "bodescan",
                                                                              "make_measured_view.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_drive(ini, section):
    a = ini[section]
    sv = lambda n, d=0: int(a.get("SV%d" % n, d))
    if any(sv(n) for n in (38, 46, 87, 88)):
        raise ValueError("%s: the model has no notch filters" % section)
    rng2 = sv(20, 100)
    if sv(118):
        raise ValueError("%s: the model reads RNG2 without its extension" % section)
    jm, jl, fr, zeta = (float(a[k]) for k in ("MotorInertia", "LoadInertia", "ResonanceHz", "SpringDamping"))
    wr = 2 * math.pi * fr
    k = wr * wr / (1 / jm + 1 / jl)
    rated = float(a["RatedCurrent"])
    cur2nm = rated / 100.0 * float(a["TorqueConstant"])
    return dict(jm=jm, jl=jl, k=k, c=2 * zeta * math.sqrt(k * jm * jl / (jm + jl)), cur2nm=cur2nm,
                pct_per_amp=100.0 / rated,
                b=float(a["Viscous"]) * cur2nm / (1000.0 * 2 * math.pi / 60.0),
                fcur=float(a["CurrentLoopHz"]), kp=sv(5, 180) / rng2 * 0.4, ki=sv(8, 1000) / 10.0,
                mm_per_rad=sv(18, 10) * sv(1, 1) / sv(2, 1) / (2 * math.pi), **MEASURING_LOOP)


def mechanics(drives, h):
    """Phi and Gamma of the mechanics over one current-loop step: state (motor
    angle and speed of each drive, load angle and speed in the first motor's
    radians), inputs the motor torques [N m]."""
    n = len(drives)
    size = 2 * n + 2
    ratio = [drives[0]["mm_per_rad"] / d["mm_per_rad"] for d in drives]
    jl = sum(d["jl"] * r * r for d, r in zip(drives, ratio))
    a = np.zeros((size, size))
    b = np.zeros((size, n))
    y, v = 2 * n, 2 * n + 1
    a[y, v] = 1
    for i, (d, r) in enumerate(zip(drives, ratio)):
        th, w = 2 * i, 2 * i + 1
        a[th, w] = 1
        # The screw's torque on the motor is -k (theta - r y) - c (w - r v); on the load r times the opposite.
        a[w, [th, w, y, v]] = [-d["k"] / d["jm"], -d["c"] / d["jm"], r * d["k"] / d["jm"], r * d["c"] / d["jm"]]
        a[v, [th, w, y, v]] += [r * d["k"] / jl, r * d["c"] / jl, -r * r * d["k"] / jl, -r * r * (d["c"] + d["b"]) / jl]
        b[w, i] = 1 / d["jm"]
    aug = np.zeros((size + n, size + n))
    aug[:size, :size] = a * h
    aug[:size, size:] = b * h
    e = expm(aug)
    return e[:size, :size], e[:size, size:]


def period_system(drives, injection, opened=False, sampled=0):
    """The pair over one servo period as a linear system x' = A x + B u with
    the outputs y = C x + D u: the sampled drive's speed command [rad/s],
    speed feedback [rad/s] and current command [N m]. u is the excitation on
    every drive (rad/s at the speed command, % of rated current at the current
    command); opened: u replaces the sampled drive's speed error and no drive
    is excited (the loop L)."""
    period = 1.0 / SERVO_HZ
    h = period / CURRENT_SUBSTEPS
    phi, gam = mechanics(drives, h)
    n = len(drives)
    nm = 2 * n + 2
    # Per drive after the mechanics: previous angle, integrator [A], lead state [rad], current [%].
    per = 4
    size = nm + per * n

    def step(s, u):
        s = np.array(s, dtype=float)
        nxt = s.copy()
        torques_pct = []
        out = None
        for i, d in enumerate(drives):
            base = nm + per * i
            theta = s[2 * i]
            alpha_lead = 1 - math.exp(-d["vqjc"] * period)
            lead = s[base + 2] + alpha_lead * (-theta - s[base + 2])
            r = d["vqjc"] / d["pgn2"]
            w_ref = d["pgn1"] * (r * -theta + (1 - r) * lead)
            if not opened and injection == "speed":
                w_ref += u
            w_fb = (theta - s[base]) / period
            ev = u if (opened and i == sampled) else w_ref - w_fb
            i_cmd = (d["kp"] * ev + s[base + 1]) * d["pct_per_amp"]
            if not opened and injection == "current":
                i_cmd += u
            nxt[base] = theta
            nxt[base + 1] = s[base + 1] + d["kp"] * d["ki"] * ev * period
            nxt[base + 2] = lead
            torques_pct.append(i_cmd)
            if i == sampled:
                out = (w_ref, w_fb, i_cmd * d["cur2nm"])
        x = s[:nm]
        current = [s[nm + per * i + 3] for i in range(n)]
        for _ in range(CURRENT_SUBSTEPS):
            for i, d in enumerate(drives):
                alpha = 1 - math.exp(-2 * math.pi * d["fcur"] * h)
                current[i] += alpha * (torques_pct[i] - current[i])
            x = phi @ x + gam @ np.array([c * d["cur2nm"] for c, d in zip(current, drives)])
        nxt[:nm] = x
        for i in range(n):
            nxt[nm + per * i + 3] = current[i]
        return nxt, np.array(out)

    A = np.zeros((size, size))
    C = np.zeros((3, size))
    for j in range(size):
        e = np.zeros(size)
        e[j] = 1
        A[:, j], C[:, j] = step(e, 0.0)
    B, D = step(np.zeros(size), 1.0)
    return A, B, C, D


def held_means(system, hold, f):
    """The means over a hold of `hold` servo periods of the three outputs, per
    unit of the excitation held over it, in the periodic steady state at f."""
    A, B, C, D = system
    n = A.shape[0]
    z = np.exp(2j * math.pi * f * hold / SERVO_HZ)
    powers = [np.linalg.matrix_power(A, m) for m in range(hold + 1)]
    x0 = np.linalg.solve(z * np.eye(n) - powers[hold], sum(powers[m] @ B for m in range(hold)))
    total = 0
    x = x0.astype(complex)
    for _ in range(hold):
        total = total + C @ x + D
        x = A @ x + B
    return total / hold


def loop_response(system, f):
    A, B, C, D = system
    z = np.exp(2j * math.pi * f / SERVO_HZ)
    return (C @ np.linalg.solve(z * np.eye(A.shape[0]) - A, B) + D)[1]


def join(join_module, f, slow, fast):
    """Gain [dB] and phase [deg] of two band views joined as the engine joins them."""
    db = lambda values: np.array([20 * math.log10(abs(v)) for v in values])
    deg = lambda values: join_module.unwrap_deg([math.degrees(np.angle(v)) for v in values])
    g_slow, p_slow, g_fast, p_fast = db(slow), deg(slow), db(fast), deg(fast)
    slow_rate = join_module.BASE_HZ / join_module.SLOW_DIVISOR
    centre, lower, upper = slow_rate / 8, slow_rate / 16, slow_rate / 4
    a, b = math.sqrt(centre * lower), math.sqrt(centre * upper)
    # Both views must leave the join on one phase branch.
    turn = 360.0 * round((np.interp(centre, f, p_fast) - np.interp(centre, f, p_slow)) / 360.0)
    p_slow = p_slow + turn
    gain = np.where(f <= a, g_slow, g_fast)
    phase = np.where(f <= a, p_slow, p_fast)
    blend = [i for i in range(len(f)) if a < f[i] <= b]
    for k, i in enumerate(blend):
        gain[i] = ((len(blend) - k) * g_slow[i] + k * g_fast[i]) / len(blend)
        phase[i] = ((len(blend) - k) * p_slow[i] + k * p_fast[i]) / len(blend)
    return gain, phase


def extrema_above(f, gain, start):
    peaks = [i for i in range(1, len(f) - 1) if f[i] > start and gain[i - 1] < gain[i] > gain[i + 1]]
    dips = [i for i in range(1, len(f) - 1) if f[i] > start and gain[i - 1] > gain[i] < gain[i + 1]]
    return peaks, dips


def bodescan_figures(jv, drives, f, sampled):
    speed = period_system(drives, "speed", sampled=sampled)
    opened = period_system(drives, "speed", opened=True, sampled=sampled)
    view = lambda hold: [(lambda m: m[1] / (m[0] - m[1]))(held_means(speed, hold, x)) for x in f]
    gain, phase = join(jv, f, view(SLOW_HOLD), view(1))
    cross, margin = jv.zero_crossing(f, gain, phase)
    gm = jv.gain_margin(f, gain, phase)
    peaks, dips = extrema_above(f, gain, cross)
    res = max(peaks, key=lambda i: gain[i])
    anti = min((i for i in range(res) if f[i] > cross), key=lambda i: gain[i])
    loop = [loop_response(opened, x) for x in f]
    g_loop = np.array([20 * math.log10(abs(v)) for v in loop])
    p_loop = jv.unwrap_deg([math.degrees(np.angle(v)) for v in loop])
    l_cross, l_margin = jv.zero_crossing(f, g_loop, p_loop)
    return (cross, margin, gm, f[res], f[anti], l_cross, l_margin, jv.gain_margin(f, g_loop, p_loop)), \
        [(f[i], gain[i]) for i in peaks], [(f[i], gain[i]) for i in dips]


def framebode_figures(jv, drives, f, sampled):
    current = period_system(drives, "current", sampled=sampled)
    view = lambda hold: [(lambda m: m[1] / m[2])(held_means(current, hold, x)) for x in f]
    gain, phase = join(jv, f, view(SLOW_HOLD), view(1))
    i = next(i for i in range(1, len(f)) if gain[i - 1] > 0.0 >= gain[i])
    fc = f[i - 1] + gain[i - 1] / (gain[i - 1] - gain[i]) * (f[i] - f[i - 1])
    peaks, dips = extrema_above(f, gain, fc)
    rigid = drives[sampled]["jm"] + sum(d["jl"] for d in drives) / len(drives)
    return (fc, KGM2_TO_KGCM2 / (2 * math.pi * fc), rigid * KGM2_TO_KGCM2, f[dips[0]], f[peaks[0]]), \
        [(f[i], gain[i]) for i in peaks], [(f[i], gain[i]) for i in dips]


def main():
    machine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "sim", "machines", "tandem.ini")
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    ini.optionxform = str
    with open(machine, encoding="utf-8") as fh:
        ini.read_string(fh.read())
    jv = load_join()
    f = np.logspace(math.log10(jv.BAND_MIN), math.log10(jv.BAND_MAX), jv.GRID_POINTS)
    pair = [read_drive(ini, MASTER), read_drive(ini, SLAVE)]
    alone = [read_drive(ini, MASTER)]
    lines = []
    for label, drives, sampled in (("master", pair, 0), ("slave", pair, 1), ("Y_alone", alone, 0)):
        bode, bpeaks, bdips = bodescan_figures(jv, drives, f, sampled)
        frame, fpeaks, fdips = framebode_figures(jv, drives, f, sampled)
        lines.append("%s bodescan %s" % (label, " ".join("%.4f" % v for v in bode)))
        lines.append("%s framebode %s" % (label, " ".join("%.4f" % v for v in frame)))
        print(lines[-2])
        print(lines[-1])
        print("  bodescan peaks", ["%.1f Hz %.2f dB" % p for p in bpeaks], "dips", ["%.1f Hz %.2f dB" % p for p in bdips])
        print("  framebode peaks", ["%.1f Hz %.2f dB" % p for p in fpeaks], "dips", ["%.1f Hz %.2f dB" % p for p in fdips])
    with open(os.path.join(HERE, "pair_points.txt"), "w", encoding="utf-8") as out:
        out.write("# model f_hz gain_db phase_deg (machine response per sample: rad/s of the master's motor per N m "
                  "of its current command)\n")
        for label, drives in (("master", pair), ("Y_alone", alone)):
            current = period_system(drives, "current")
            for x in POINT_HZ:
                m = held_means(current, 1, x)
                v = m[1] / m[2]
                out.write("%s %.1f %.4f %.4f\n" % (label, x, 20 * math.log10(abs(v)), math.degrees(np.angle(v))))
    with open(os.path.join(HERE, "pair_model.txt"), "w", encoding="utf-8") as out:
        out.write("# <model> bodescan crossover_hz phase_margin_deg gain_margin_db resonance_hz anti_resonance_hz "
                  "loop_crossover_hz loop_phase_margin_deg loop_gain_margin_db\n")
        out.write("# <model> framebode crossing_hz inverse_crossing_kgcm2 rigid_inertia_per_motor_kgcm2 "
                  "anti_resonance_hz resonance_hz\n")
        out.write("# models: master and slave (Y and V on one load, the engine sampling Y, the master, or V, the "
                  "slave the user chose), Y_alone (Y as an unconnected axis)\n")
        for line in lines:
            out.write(line + "\n")


if __name__ == "__main__":
    main()
