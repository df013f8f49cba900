#!/usr/bin/python3
"""The machine response of the simulated default machine's X axis, from its
machine file (sim/ncsim.ini), as FrameBode measures it: the current command
in, the motor speed out.

The mechanics are the two-mass plant of the machine file: the motor inertia
Jm and the load inertia Jl (referred to the motor) joined by a spring-damper
tuned to the file's resonance and damping ratio, the viscous friction acting
on the load. The torque is the current command [% of the rated current]
times rated current / 100 times the torque constant, held for the servo
period and followed by a first-order current loop at CurrentLoopHz that steps
twice per period and takes the command at its next step; the speed is
the backward difference of the motor angle over the servo period. The response is the closed form of that chain, not the
simulator's code path.

Below the anti-resonance the plant is close to a pure inertia Jm + Jl, whose
speed-per-torque gain 1 / (w (Jm + Jl)) is 0 dB at fc = 1 / (2 pi (Jm + Jl)):
the "load inertia" 1 / (2 pi fc) that FrameBode shows is the total inertia.

The Coulomb friction is left out (the test switches it off, as the velocity
loop's model does): the simulator's friction turns over a distance of
FrictionDistance / 3 (Dahl), so below a few micrometres of travel it acts as
a spring of up to 2 Fc / d0 on the load. With the default 8 % of the rated
current (0.8 Nm) and d0 = 1.7 um, that spring and the total inertia resonate
near 110 Hz, right at fc: an M-sequence of +/- 47 % of the rated current
(amount 94) moves the axis only a few micrometres at 100 Hz and reads the
crossing some 18 % high (125 Hz); the reading falls towards the inertia's
crossing as the excitation grows (116 Hz at amount 150, 107 Hz at four times
the first) and rises as it shrinks (162 Hz at a third). Without the friction
the measurement reads 105 Hz: the units of its torque (code 4: % of the rated
current x rated current / 100 x torque constant) and of its speed (code 5:
m/s x 2 pi x 1000 / PIT [mm], rad/s of the motor) are right, and the
mechanics with that friction are no pure inertia at such an excitation.

Output: machine_response.txt: the crossing fc [Hz] of the response, the
total inertia Jm + Jl and 1 / (2 pi fc) [kg cm2], the motor inertia
[kg cm2], the anti-resonance and the resonance [Hz]; then the response, one
line per frequency: f [Hz], gain [dB], phase [deg].
Usage: /usr/bin/python3 machine_response.py [machine.ini]  (default: sim/ncsim.ini)
"""
import configparser
import math
import os
import sys

import numpy as np
from scipy.optimize import brentq

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
SERVO_HZ = 4500.0
CURRENT_SUBSTEPS = 2
KGM2_TO_KGCM2 = 1.0e4


def read_axis(path, section="System1.Axis1"):
    ini = configparser.ConfigParser(inline_comment_prefixes=(";",), strict=False)
    ini.optionxform = str
    with open(path, encoding="utf-8") as f:
        ini.read_string(f.read())
    a = ini[section]
    return dict(jm=float(a["MotorInertia"]), jl=float(a["LoadInertia"]), fr=float(a["ResonanceHz"]),
                zeta=float(a["SpringDamping"]), rated=float(a["RatedCurrent"]), kt=float(a["TorqueConstant"]),
                fcur=float(a["CurrentLoopHz"]), viscous=float(a["Viscous"]))


def response(p, f):
    """Motor speed [rad/s] per current command [% of rated] at frequencies f [Hz]."""
    s = 2j * math.pi * np.asarray(f, dtype=float)
    period = 1.0 / SERVO_HZ
    h = period / CURRENT_SUBSTEPS
    jm, jl = p["jm"], p["jl"]
    wr = 2 * math.pi * p["fr"]
    k = wr * wr / (1 / jm + 1 / jl)
    c = 2 * p["zeta"] * math.sqrt(k * jm * jl / (jm + jl))
    nm_per_pct = p["rated"] / 100.0 * p["kt"]
    b = p["viscous"] * nm_per_pct / (1000.0 * 2 * math.pi / 60.0)  # Nm per rad/s, % per 1000 r/min
    z = c + k / s  # the spring-damper's torque per speed difference
    mechanics = 1.0 / (jm * s + z * (jl * s + b) / (jl * s + z + b))
    # The current loop as the simulator steps it: a first-order lag with its pole on a command
    # that holds for the period (the mean of its steps over the period).
    alpha = 1 - math.exp(-2 * math.pi * p["fcur"] * h)
    zd = np.exp(s * h)
    held = sum(zd ** -j for j in range(CURRENT_SUBSTEPS)) / CURRENT_SUBSTEPS
    current = alpha * zd / (zd - (1 - alpha)) * held
    difference = (1 - np.exp(-s * period)) / (s * period)
    return nm_per_pct * current * mechanics * difference


def features(p):
    """The crossing fc [Hz], the total inertia Jm + Jl [kg m2], the rigid
    crossing 1 / (2 pi (Jm + Jl)) and the anti-resonance [Hz] of an axis."""
    # The torque per % of the rated current scales the response to N m in, rad/s out.
    nm_per_pct = p["rated"] / 100.0 * p["kt"]
    gain_db = lambda f: 20 * math.log10(abs(response(p, [f])[0]) / nm_per_pct)
    jtotal = p["jm"] + p["jl"]
    rigid = 1.0 / (2 * math.pi * jtotal)
    k = (2 * math.pi * p["fr"]) ** 2 / (1 / p["jm"] + 1 / p["jl"])
    anti = math.sqrt(k / p["jl"]) / (2 * math.pi)
    fc = brentq(gain_db, rigid / 4, anti * 0.99)
    return fc, jtotal, rigid, anti


def main():
    machine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "sim", "ncsim.ini")
    p = read_axis(machine)
    nm_per_pct = p["rated"] / 100.0 * p["kt"]
    fc, jtotal, rigid, anti = features(p)
    freqs = np.geomspace(10.0, 2250.0, 241)
    g = response(p, freqs) / nm_per_pct
    out = os.path.join(HERE, "machine_response.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# crossing_hz total_inertia_kgcm2 load_inertia_kgcm2 motor_inertia_kgcm2 anti_resonance_hz resonance_hz\n")
        f.write("%.4f %.4f %.4f %.4f %.4f %.4f\n" % (fc, jtotal * KGM2_TO_KGCM2, KGM2_TO_KGCM2 / (2 * math.pi * fc),
                                                    p["jm"] * KGM2_TO_KGCM2, anti, p["fr"]))
        f.write("# f_hz gain_db phase_deg (N m in, rad/s out)\n")
        phase = np.degrees(np.unwrap(np.angle(g)))
        for fi, gi, ph in zip(freqs, g, phase):
            f.write("%.4f %.4f %.4f\n" % (fi, 20 * math.log10(abs(gi)), ph))
    print("fc %.2f Hz, 1/(2 pi fc) %.3f kg cm2, Jm + Jl %.3f kg cm2 (rigid crossing %.2f Hz)"
          % (fc, KGM2_TO_KGCM2 / (2 * math.pi * fc), jtotal * KGM2_TO_KGCM2, rigid))


if __name__ == "__main__":
    main()
